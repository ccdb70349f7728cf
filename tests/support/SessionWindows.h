// What the display tests ask of their private X session through its command
// line tools and /proc: the window manager it started, windows by title and
// the frames that hold them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe::test {

// What a shell command prints; empty when it cannot run.
std::string commandOutput(const std::string& command);

// The window manager PANEPROBE_WM names, started by scripts/xsession, the
// test's parent; absent when the variable is unset or no such child runs.
std::optional<pid_t> sessionWindowManager();

// The one window whose WM_NAME is exactly the title, as xdotool finds it.
std::optional<std::uint32_t> windowTitled(const std::string& title);

// The top-level window holding a window (the window itself when it is not
// reparented), as xwininfo finds it.
std::optional<std::uint32_t> frameOf(std::uint32_t window);

} // namespace paneprobe::test
