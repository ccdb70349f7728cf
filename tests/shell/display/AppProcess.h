#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe::test {

// A program run by a test as a child process (no shell), with the test's
// environment. Ended with SIGKILL when the object goes, unless it already has.
class AppProcess {
  public:
    AppProcess(const std::string& program, std::vector<std::string> arguments);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit status once the process has ended within the timeout; absent
    // while it runs. A process ended by a signal gives 128 + the signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void sendSignal(int signal);

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
};

} // namespace paneprobe::test
