/*
 * Starts a program directly with posix_spawn, giving it the test's environment, and keeps its pid
 * and a pidfd for it. waitForExit waits on the pidfd, reaps the child with waitpid and caches the
 * status. sendSignal and the destructor act only while no status is cached, so a reaped pid is
 * never signalled.
 */
#include "tests/shell/display/AppProcess.h"
#include "tests/support/WindowManagerSync.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneprobe::test {

AppProcess::AppProcess(const std::string& program, std::vector<std::string> arguments) {
    settleWindowManager();
    std::string path = program;
    std::vector<char*> argv{path.data()};
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On failure pid_ is set back to -1, so started() is false and waitForExit, sendSignal and the
    // destructor do nothing with it.
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Woken when the process ends, without polling it.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

AppProcess::~AppProcess() {
    if (pid_ > 0 && !status_) {
        signalOnceSettled(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0)
        close(pidfd_);
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0)
        return status_;
    pollfd fd{pidfd_, POLLIN, 0};
    // Without a pidfd the poll is skipped and waitpid uses WNOHANG, so the call checks once
    // instead of waiting for the timeout.
    if (pidfd_ >= 0 && poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    int raw = 0;
    if (waitpid(pid_, &raw, pidfd_ >= 0 ? 0 : WNOHANG) != pid_)
        return std::nullopt;
    // A child ended by SIGKILL (9) reports 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

void AppProcess::sendSignal(int signal) {
    if (pid_ > 0 && !status_)
        ::kill(pid_, signal);
}

} // namespace paneprobe::test
