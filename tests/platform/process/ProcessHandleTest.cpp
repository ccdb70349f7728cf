#include "platform/process/ProcessHandle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paneprobe {
namespace {

pid_t sleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    return pid;
}

TEST(ProcessHandle, ReachesItsProcessOnlyWhileItRuns) {
    const pid_t child = sleeper();
    ASSERT_GT(child, 0);
    auto handle = ProcessHandle::open(child);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->pid(), child);
    EXPECT_FALSE(handle->hasExited());
    EXPECT_EQ(handle->signal(0), 0);

    ::kill(child, SIGKILL);
    siginfo_t info{};
    // A zombie has exited; once collected, nothing is left to signal.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(handle->hasExited());
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(handle->hasExited());
    EXPECT_EQ(handle->signal(SIGKILL), ESRCH);

    int error = 0;
    EXPECT_FALSE(ProcessHandle::open(child, &error));
    EXPECT_EQ(error, ESRCH);
    for (const std::int32_t pid : {0, -1}) {
        error = 0;
        EXPECT_FALSE(ProcessHandle::open(pid, &error)) << pid;
        EXPECT_EQ(error, ESRCH) << pid;
    }
}

// The liveness probe: any process on the pid counts, a zombie and another
// user's process too (pid 1 is root's for a normal user); no pid of 0 or
// less does, which the kernel would read as a process group.
TEST(ProcessHandle, ExistsWhileAnyProcessHoldsThePid) {
    const pid_t child = sleeper();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessHandle::exists(child));
    ::kill(child, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessHandle::exists(child));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessHandle::exists(child));

    EXPECT_TRUE(ProcessHandle::exists(1));
    for (const std::int32_t pid : {0, -1, -child, std::numeric_limits<std::int32_t>::min()})
        EXPECT_FALSE(ProcessHandle::exists(pid)) << pid;
}

TEST(ProcessHandle, TerminateAndForceKillSendTheirSignals) {
    const std::pair<int (ProcessHandle::*)() const, int> cases[] = {
        {&ProcessHandle::terminate, SIGTERM},
        {&ProcessHandle::forceKill, SIGKILL},
    };
    for (const auto& [send, expected] : cases) {
        const pid_t child = sleeper();
        ASSERT_GT(child, 0);
        auto handle = ProcessHandle::open(child);
        ASSERT_TRUE(handle);
        EXPECT_EQ(((*handle).*send)(), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected) << expected;
    }
}

bool writeFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, std::size_t(length)) == length;
    ::close(fd);
    return written;
}

// Exit codes of the namespace run.
constexpr int kReached = 1;
constexpr int kSetUpFailed = 77;

// In a pid namespace of its own (inside a user namespace, so no privilege is
// needed), a process takes the pid of one that exited: the handle opened on
// the first one must not reach it, where kill(pid) would. Only async-signal-
// safe calls after fork.
[[noreturn]] void reuseRun() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
        ::_exit(kSetUpFailed);
    char map[64];
    std::snprintf(map, sizeof map, "0 %u 1", unsigned(uid));
    if (!writeFile("/proc/self/uid_map", map) || !writeFile("/proc/self/setgroups", "deny"))
        ::_exit(kSetUpFailed);
    std::snprintf(map, sizeof map, "0 %u 1", unsigned(gid));
    if (!writeFile("/proc/self/gid_map", map))
        ::_exit(kSetUpFailed);
    const pid_t init = ::fork();
    if (init == 0) {
        const pid_t first = sleeper();
        auto handle = ProcessHandle::open(first);
        if (first <= 0 || !handle)
            ::_exit(kSetUpFailed);
        ::kill(first, SIGKILL);
        ::waitpid(first, nullptr, 0);
        char last[32];
        std::snprintf(last, sizeof last, "%d", int(first - 1));
        if (!writeFile("/proc/sys/kernel/ns_last_pid", last))
            ::_exit(kSetUpFailed);
        const pid_t second = sleeper();
        if (second != first) {
            ::kill(second, SIGKILL);
            ::_exit(kSetUpFailed);
        }
        const int error = handle->signal(SIGKILL);
        const bool untouched = ::waitpid(second, nullptr, WNOHANG) == 0;
        ::kill(second, SIGKILL);
        ::waitpid(second, nullptr, 0);
        ::_exit(error == ESRCH && untouched ? 0 : kReached);
    }
    int status = 0;
    if (init < 0 || ::waitpid(init, &status, 0) != init || !WIFEXITED(status))
        ::_exit(kSetUpFailed);
    ::_exit(WEXITSTATUS(status));
}

TEST(ProcessHandle, APidTakenByAnotherProcessIsNotSignalled) {
    const pid_t run = ::fork();
    if (run == 0)
        reuseRun();
    ASSERT_GT(run, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSetUpFailed)
        GTEST_SKIP() << "no user and pid namespaces here to reuse a pid in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the signal reached the process that took the pid";
}

} // namespace
} // namespace paneprobe
