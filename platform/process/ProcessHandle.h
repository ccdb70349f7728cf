#pragma once

#include "platform/UniqueFd.h"

#include <cstdint>
#include <optional>

namespace paneprobe {

// A handle on one process (a Linux pidfd). A pid can be taken by another
// process as soon as its owner exits; a handle never can: signals sent
// through it reach the process it was opened on, or nobody.
class ProcessHandle {
  public:
    // The process that holds the pid now. On failure, the error number is
    // stored in *error when given (ESRCH: no such process; ENOSYS: a kernel
    // older than 5.3).
    static std::optional<ProcessHandle> open(std::int32_t pid, int* error = nullptr);
    // Whether some process holds the pid now, whoever's it is (a zombie and
    // another user's process count). A pid of 0 or less is never probed: the
    // kernel would read it as a process group.
    static bool exists(std::int32_t pid);

    std::int32_t pid() const { return pid_; }
    // The process has exited (a zombie counts).
    bool hasExited() const;
    // Sends the signal to this process only; 0 on success, else the error
    // number (ESRCH once it has exited).
    int signal(int signal) const;
    // SIGTERM, a request to end that the process may handle or ignore.
    int terminate() const;
    // SIGKILL, which no process can refuse.
    int forceKill() const;

  private:
    ProcessHandle(int fd, std::int32_t pid) : fd_(fd), pid_(pid) {}

    UniqueFd fd_;
    std::int32_t pid_ = 0;
};

} // namespace paneprobe
