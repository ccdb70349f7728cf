#include "platform/process/ProcessHandle.h"

#include <cerrno>
#include <csignal>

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

bool ProcessHandle::exists(std::int32_t pid) {
    // EPERM: the process is there but belongs to someone else.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool ProcessHandle::hasExited() const {
    // A pidfd becomes readable when its process exits.
    pollfd fd{fd_.get(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

int ProcessHandle::signal(int signal) const {
    if (::syscall(SYS_pidfd_send_signal, fd_.get(), signal, nullptr, 0) == 0)
        return 0;
    return errno;
}

int ProcessHandle::terminate() const {
    return signal(SIGTERM);
}

int ProcessHandle::forceKill() const {
    return signal(SIGKILL);
}

} // namespace paneprobe
