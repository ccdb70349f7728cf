#include "platform/ProcessHandle.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace paneprobe {

std::optional<ProcessHandle> ProcessHandle::open(std::int32_t pid, int* error) {
    // kill() would read 0 and negative pids as process groups; a handle is
    // for one process only.
    if (pid <= 0) {
        if (error)
            *error = ESRCH;
        return std::nullopt;
    }
    // Through syscall(): older C libraries have no wrapper.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return ProcessHandle(int(fd), pid);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(other.pid_) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        pid_ = other.pid_;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ProcessHandle::hasExited() const {
    // A pidfd becomes readable when its process exits.
    pollfd fd{fd_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

int ProcessHandle::signal(int signal) const {
    if (::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0)
        return 0;
    return errno;
}

} // namespace paneprobe
