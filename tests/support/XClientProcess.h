/*
 * Runs the test X client as a child with its stdout on a pipe and parses the lines it prints. The
 * constructor builds argv and an environment in which the given entries override inherited ones,
 * then spawns. read keeps unread output in text_ and returns the number after the first line that
 * begins with the key, dropping any lines before it. reap collects a child that has ended on its
 * own; the destructor kills and collects any child not yet reaped, then closes the pipe.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneprobe::test {

// The bare X client of the owner tests (tools/XClient.cpp) run as a child,
// with what it prints; killed when the object goes.
class XClientProcess {
  public:
    // `environment`: "NAME=value" entries to run it with.
    explicit XClientProcess(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        int pipe[2];
        // If the pipe fails, pid_ and out_ stay -1, so read gives nothing at once and the
        // destructor does nothing. Both ends carry close-on-exec; the dup2 copy on stdout does
        // not.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        std::string program = PANEPROBE_TEST_XCLIENT;
        // argv points into program and arguments, and envp into environment and environ; all of
        // these outlive the posix_spawn call.
        std::vector<char*> argv{program.data()};
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The given entries replace those of the same name.
        std::vector<char*> envp;
        // Given entries go first. For example, with environment {"DISPLAY=:5"} and an inherited
        // DISPLAY=:0 and HOME=/x, the child gets DISPLAY=:5 and HOME=/x.
        for (auto& entry : environment)
            envp.push_back(entry.data());
        for (char** e = environ; *e; ++e) {
            const std::string_view name(*e, std::strcspn(*e, "="));
            const bool replaced =
                std::any_of(environment.begin(), environment.end(), [&](const std::string& entry) {
                    // The '=' check stops a given "DISPLAYX=1" from replacing an inherited
                    // DISPLAY.
                    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                           entry[name.size()] == '=';
                });
            if (!replaced)
                envp.push_back(*e);
        }
        envp.push_back(nullptr);
        // On failure pid_ is -1, so reap and the destructor leave it alone. The read end is still
        // kept, but with no writer left, read sees end of file and gives nothing.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // The parent closed its write end just above, so end of file arrives once the child and
        // its descendants have closed stdout.
        out_ = pipe[0];
    }
    ~XClientProcess() {
        // A child that reap has already collected has pid_ -1 and is not killed again.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    XClientProcess(const XClientProcess&) = delete;
    XClientProcess& operator=(const XClientProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The value of the next line that starts with `key` ("window", "ready"),
    // waiting up to the time-out for it.
    std::optional<std::uint32_t> read(const std::string& key,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Only complete lines are taken; a partial last line stays in text_ for a later call.
            for (auto end = text_.find('\n'); end != std::string::npos; end = text_.find('\n')) {
                const std::string line = text_.substr(0, end);
                text_.erase(0, end + 1);
                // The key must be followed by a space: for "window", the line "window 123" gives
                // 123, while "windows 5" is dropped.
                if (line.rfind(key + " ", 0) == 0) {
                    return std::uint32_t(std::stoul(line.substr(key.size() + 1)));
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() <= 0)
                return std::nullopt;
            pollfd fd{out_, POLLIN, 0};
            // One poll waits for whatever is left of the whole time-out, so the deadline holds
            // across every turn of the loop; a time-out or an error gives nothing.
            if (::poll(&fd, 1, int(left.count())) <= 0)
                return std::nullopt;
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            // A return of 0 is end of file (the child closed stdout), and a negative return is an
            // error; both give nothing.
            if (n <= 0)
                return std::nullopt;
            text_.append(buffer, std::size_t(n));
        }
    }
    // Collects the process once it has ended; its wait status.
    std::optional<int> reap() {
        int status = 0;
        // Blocks until the child ends. pid_ then becomes -1, so the destructor no longer kills it.
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_)
            return std::nullopt;
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

} // namespace paneprobe::test
