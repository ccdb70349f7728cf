/*
 * Thin wrappers over POSIX calls for facts of this process and system, given in fixed-width types
 * or optionals.
 */
#include "platform/ThisProcess.h"

#include <cerrno>

#include <sys/utsname.h>
#include <unistd.h>

namespace paneprobe::ThisProcess {

std::int32_t pid() {
    return std::int32_t(::getpid());
}

std::uint32_t realUid() {
    return std::uint32_t(::getuid());
}

std::optional<std::string> kernelRelease() {
    utsname name{};
    if (::uname(&name) != 0)
        return std::nullopt;
    return std::string(name.release);
}

bool isRefusedWriting(const std::string& folder) {
    // Only refusal errors count; ENOENT and other failures give false.
    return ::access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

} // namespace paneprobe::ThisProcess
