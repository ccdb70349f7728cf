#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// Facts of the running program itself and of the system it runs on.
namespace ThisProcess {

std::int32_t pid();
// The real user id.
std::uint32_t realUid();
// The kernel's release text ("6.1.0-13-amd64"); absent when it cannot be read.
std::optional<std::string> kernelRelease();
// Whether the folder refuses new files of this user (no permission, or a
// read-only file system); false for other failures, such as a missing folder.
bool isRefusedWriting(const std::string& folder);

} // namespace ThisProcess

} // namespace paneprobe
