#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace paneprobe {

// The run state of a process (field 3 of /proc/<pid>/stat).
namespace ProcessStatus {

// 'R', 'S', 'D', 'Z', …; absent when the process is gone.
std::optional<char> state(std::int32_t pid);
// The process has exited but its parent has not collected it yet. It still
// holds its pid and answers kill(pid, 0), yet nothing of it runs any more.
bool isZombie(std::int32_t pid);

// The state letter of a stat text; the name before it may hold blanks and
// parentheses.
std::optional<char> parseState(std::string_view stat);

} // namespace ProcessStatus

} // namespace paneprobe
