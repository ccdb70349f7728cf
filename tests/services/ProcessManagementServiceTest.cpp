#include "app/services/ProcessManagementService.h"

#include "app/services/ProcessMetadataService.h"
#include "platform/applications/RunningApplication.h"
#include "platform/process/ProcFs.h"

#include "tests/support/FixtureProcess.h"
#include "tests/support/ProcessControlSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ProcessManagementService;
using test::FixtureProcess;
using test::inspectedDetails;
using test::LaunchedProcess;
using test::runFor;
using test::runsAsRoot;
using test::runUntil;

constexpr const char* kFixtureIdentifier = "com.kelpforge.Paneprobe.fixture";
constexpr const char* kExited = "The process has already exited.";

#define SKIP_AS_ROOT()                                                                                       \
    if (runsAsRoot())                                                                                        \
    GTEST_SKIP() << "The protection policy refuses root's processes; scripts/test runs this as a normal "    \
                    "user"

// The answer of an asynchronous wait, run on the event loop.
std::optional<bool> waitAndSee(const ProcessDetails& details, std::chrono::milliseconds timeout,
                               CancellationToken cancellation = {}) {
    QObject context;
    std::optional<bool> answer;
    waitForExit(
        details, timeout, &context, [&](bool exited) { answer = exited; }, cancellation);
    runUntil([&] { return answer.has_value(); }, timeout + 5s);
    return answer;
}

std::optional<RelaunchResult> relaunchAndSee(const ProcessDetails& details) {
    QObject context;
    std::optional<RelaunchResult> answer;
    relaunch(details, &context, [&](RelaunchResult result) { answer = std::move(result); });
    runUntil([&] { return answer.has_value(); }, 20s);
    return answer;
}

std::string messageOf(const ActionResult& result) {
    return result ? std::string("(success)") : result.error().message;
}

// A copy of sleep outside the system folders, so that the protection policy
// lets the tests signal it; run as our child and collected by the test.
class SleepingChild {
  public:
    explicit SleepingChild(const std::string& folder) {
        // A file of its own: a running program's file cannot be replaced.
        static int count = 0;
        program_ = folder + "/napper-" + std::to_string(++count);
        std::error_code ec;
        fs::copy_file("/bin/sleep", program_, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return;
        fs::permissions(program_, fs::perms::owner_all, ec);
        std::string seconds = "30";
        char* argv[] = {program_.data(), seconds.data(), nullptr};
        if (posix_spawn(&pid_, program_.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~SleepingChild() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    // Once it runs the copy (and no longer the test's image).
    bool waitUntilRunning() {
        return runUntil([this] { return ProcFs::executablePath(pid_) == fs::canonical(program_).string(); },
                        5s);
    }
    // Collects the child; its wait status.
    std::optional<int> reap() {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_)
            status_ = status;
        return status_;
    }

  private:
    std::string program_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A process of another user; absent when there is none to see.
std::optional<ProcessDetails> otherUsersProcess() {
    std::optional<ProcessDetails> pidOne;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = std::stoi(name);
        auto record = ProcFs::record(pid);
        if (!record || record->uid == getuid())
            continue;
        auto details = ProcessMetadataService::details(pid, std::nullopt);
        if (!details)
            continue;
        if (pid > 1)
            return details;
        pidOne = details;
    }
    return pidOne;
}

TEST(ProcessManagement, PoliteQuitEndsTheApplication) {
    SKIP_AS_ROOT();
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->hasAppRecord);
    EXPECT_TRUE(validate(*details).ok()) << messageOf(validate(*details));
    EXPECT_FALSE(hasExited(*details));

    auto quit = requestQuit(*details);
    ASSERT_TRUE(quit.ok()) << messageOf(quit);
    EXPECT_EQ(waitAndSee(*details, 8s), true);
    EXPECT_TRUE(fixture.waitForExit(10s));
    EXPECT_TRUE(hasExited(*details));
    EXPECT_EQ(messageOf(requestQuit(*details)), kExited);
}

// Makes pidfd_open fail with ENOSYS on the calling thread only, as on a
// kernel without it; false when the filter could not be installed.
bool withoutProcessHandles() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

TEST(ProcessManagement, PoliteQuitNeedsNoProcessHandle) {
    SKIP_AS_ROOT();
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->hasAppRecord);

    // The filter stays with the thread that installs it (and its X connection).
    bool filtered = false;
    std::optional<ActionResult> quit;
    std::optional<ActionResult> signalled;
    std::thread([&] {
        filtered = withoutProcessHandles();
        if (!filtered)
            return;
        quit = requestQuit(*details);
    }).join();
    if (!filtered)
        GTEST_SKIP() << "seccomp filters are not available";
    ASSERT_TRUE(quit);
    EXPECT_TRUE(quit->ok()) << messageOf(*quit);
    EXPECT_TRUE(fixture.waitForExit(8s));

    // A process without windows can only be signalled, which needs the handle.
    test::XClientProcess child({});
    ASSERT_TRUE(child.read("ready"));
    auto sleeping = ProcessMetadataService::details(child.pid(), std::nullopt);
    ASSERT_TRUE(sleeping);
    std::thread([&] {
        if (withoutProcessHandles())
            signalled = requestQuit(*sleeping);
    }).join();
    ASSERT_TRUE(signalled);
    EXPECT_EQ(messageOf(*signalled), "Could not send the quit signal (Function not implemented).");
    EXPECT_EQ(kill(child.pid(), 0), 0);
}

// Answers the pidfd_open calls of the thread that installs it: the first
// goes through if nothing has read `checked`'s files under /proc yet; every
// other one gets a handle on `decoy` instead, as if the pid had passed to
// that process right after the first open, or right after the check read
// /proc. Without a decoy every one fails with ENOSYS, as on a kernel
// without them. Signals sent by pid (kill, tkill, tgkill, rt_sigqueueinfo,
// rt_tgsigqueueinfo) fail with EPERM and are counted, so that only a handle
// can reach a process; probes with signal 0 go through.
class HandleSwap {
  public:
    HandleSwap(pid_t checked, std::optional<pid_t> decoy)
        : checked_("/proc/" + std::to_string(checked)), swaps_(decoy.has_value()),
          decoy_(decoy ? int(::syscall(SYS_pidfd_open, *decoy, 0)) : -1) {}
    ~HandleSwap() {
        if (supervisor_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
            supervisor_.join();
        }
        for (int fd : {decoy_, listener_, stop_})
            if (fd >= 0)
                ::close(fd);
    }

    // The signals by pid that the filter refused.
    int plainSignals() const { return plainSignals_; }
    // The calls that named a file of the checked process under /proc.
    int procReads() const { return procReads_; }

    // On the calling thread; false when the kernel offers no such filter.
    bool install() {
        std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
        const auto n = static_cast<unsigned char>(std::size(trapped));
        for (unsigned char i = 0; i < n; ++i)
            filter.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, trapped[i].nr, static_cast<unsigned char>(n - i), 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        if ((swaps_ && decoy_ < 0) || stop_ < 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return false;
        listener_ =
            int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
        if (listener_ < 0)
            return false;
        supervisor_ = std::thread([this] { supervise(); });
        return true;
    }

  private:
    // The calls the filter hands to the supervisor, with the argument that
    // names a file (-1: none).
    struct Trapped {
        std::uint32_t nr;
        int path;
    };
    static constexpr Trapped trapped[] = {
        {SYS_pidfd_open, -1},
        {SYS_kill, -1},
        {SYS_tkill, -1},
        {SYS_tgkill, -1},
        {SYS_rt_sigqueueinfo, -1},
        {SYS_rt_tgsigqueueinfo, -1},
        {SYS_openat, 1},
        {SYS_readlinkat, 1},
        {SYS_newfstatat, 1},
        {SYS_statx, 1},
        {SYS_faccessat, 1},
#ifdef SYS_open
        {SYS_open, 0},
        {SYS_readlink, 0},
        {SYS_stat, 0},
        {SYS_lstat, 0},
        {SYS_access, 0},
#endif
    };

    void answer(std::uint64_t id, int error) {
        seccomp_notif_resp response{};
        response.id = id;
        if (error)
            response.error = -error;
        else
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }

    // Whether the file named is the checked process's: the trapped thread is
    // of this process, and waits, so its argument can be read here.
    bool namesChecked(std::uint64_t argument) const {
        const auto* path = reinterpret_cast<const char*>(argument);
        if (!path)
            return false;
        const std::string name(path, ::strnlen(path, 4096));
        return name == checked_ || name.starts_with(checked_ + "/");
    }

    void supervise() {
        int calls = 0;
        for (;;) {
            pollfd fds[] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents || !(fds[0].revents & POLLIN))
                return;
            seccomp_notif request{};
            if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
                continue;
            const auto* call = std::find_if(std::begin(trapped), std::end(trapped),
                                            [&](const Trapped& t) { return int(t.nr) == request.data.nr; });
            if (call != std::end(trapped) && call->path >= 0) {
                if (namesChecked(request.data.args[call->path]))
                    ++procReads_;
                answer(request.id, 0);
                continue;
            }
            if (request.data.nr != SYS_pidfd_open) {
                // The signal is the second argument of kill, tkill and
                // rt_sigqueueinfo, the third of the thread-group calls.
                const bool byGroup =
                    request.data.nr == SYS_tgkill || request.data.nr == SYS_rt_tgsigqueueinfo;
                const auto number = request.data.args[byGroup ? 2 : 1];
                if (number != 0)
                    ++plainSignals_;
                answer(request.id, number == 0 ? 0 : EPERM);
                continue;
            }
            if (!swaps_) {
                answer(request.id, ENOSYS);
            } else if (++calls == 1 && procReads_ == 0) {
                answer(request.id, 0);
            } else {
                seccomp_notif_addfd add{};
                add.id = request.id;
                add.flags = SECCOMP_ADDFD_FLAG_SEND;
                add.srcfd = std::uint32_t(decoy_);
                add.newfd_flags = O_CLOEXEC;
                ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_ADDFD, &add);
            }
        }
    }

    const std::string checked_;
    const bool swaps_;
    int decoy_ = -1;
    int listener_ = -1;
    int stop_ = -1;
    std::atomic<int> plainSignals_{0};
    std::atomic<int> procReads_{0};
    std::thread supervisor_;
};

// What an action did on a thread of its own under a HandleSwap.
struct SwapOutcome {
    ActionResult result;
    int plainSignals = 0;
    int procReads = 0;
};

// Absent when the kernel offers no such filter.
std::optional<SwapOutcome> underHandleSwap(ActionResult (*action)(const ProcessDetails&),
                                           const ProcessDetails& details, std::optional<pid_t> decoy) {
    std::optional<SwapOutcome> outcome;
    std::thread([&] {
        HandleSwap swap(details.pid, decoy);
        if (!swap.install())
            return;
        ActionResult result = action(details);
        outcome = SwapOutcome{std::move(result), swap.plainSignals(), swap.procReads()};
    }).join();
    return outcome;
}

// Force Quit signals the process it checked, through the handle taken
// before the check: were the pid looked up again after the check, or used to
// signal by pid, another process holding it by then would be killed.
TEST(ProcessManagement, ForceQuitSignalsTheCheckedProcess) {
    SKIP_AS_ROOT();
    FixtureProcess fixture({"--refuse-quit"});
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->hasAppRecord);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SleepingChild decoy(folder.path().toStdString());
    ASSERT_TRUE(decoy.waitUntilRunning());

    auto force = underHandleSwap(forceQuit, *details, decoy.pid());
    if (!force)
        GTEST_SKIP() << "seccomp user notifications are not available";
    EXPECT_TRUE(force->result.ok()) << messageOf(force->result);
    EXPECT_EQ(force->plainSignals, 0);
    // The check read the process's files: a handle opened after that would
    // have been on the decoy.
    EXPECT_GT(force->procReads, 0);
    EXPECT_TRUE(fixture.waitForExit(3s));
    EXPECT_EQ(kill(decoy.pid(), 0), 0);
    EXPECT_FALSE(ProcFs::isZombie(decoy.pid()));
}

// The quit signal of a process without windows goes the same way: through
// the handle taken before the check, never to a process that took the pid
// after it.
TEST(ProcessManagement, QuitSignalsTheCheckedProcess) {
    SKIP_AS_ROOT();
    test::XClientProcess checked({});
    ASSERT_TRUE(checked.read("ready"));
    auto details = ProcessMetadataService::details(checked.pid(), std::nullopt);
    ASSERT_TRUE(details);
    ASSERT_FALSE(details->hasAppRecord);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SleepingChild decoy(folder.path().toStdString());
    ASSERT_TRUE(decoy.waitUntilRunning());

    auto quit = underHandleSwap(requestQuit, *details, decoy.pid());
    if (!quit)
        GTEST_SKIP() << "seccomp user notifications are not available";
    EXPECT_TRUE(quit->result.ok()) << messageOf(quit->result);
    EXPECT_EQ(quit->plainSignals, 0);
    EXPECT_GT(quit->procReads, 0);
    // The signal has gone one way or the other.
    runUntil([&] { return ProcFs::isZombie(checked.pid()) || ProcFs::isZombie(decoy.pid()); }, 5s);
    EXPECT_FALSE(ProcFs::isZombie(decoy.pid())) << "the quit signal reached the decoy";
    ASSERT_TRUE(ProcFs::isZombie(checked.pid()));
    auto status = checked.reap();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

// Without a process handle Force Quit refuses, says why, and signals
// nothing: a kill by pid could reach whatever holds the pid by then.
TEST(ProcessManagement, ForceQuitWithoutAProcessHandleSignalsNothing) {
    SKIP_AS_ROOT();
    FixtureProcess application({"--refuse-quit"});
    ASSERT_TRUE(application.started()) << application.launchError();
    test::XClientProcess windowless({});
    ASSERT_TRUE(windowless.read("ready"));
    const struct {
        const char* name;
        pid_t pid;
        bool hasAppRecord;
    } cases[] = {{"application", application.pid(), true}, {"without windows", windowless.pid(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto details = c.hasAppRecord ? inspectedDetails(c.pid) : ProcessMetadataService::details(c.pid, {});
        ASSERT_TRUE(details);
        ASSERT_EQ(details->hasAppRecord, c.hasAppRecord);

        auto force = underHandleSwap(forceQuit, *details, std::nullopt);
        if (!force)
            GTEST_SKIP() << "seccomp user notifications are not available";
        EXPECT_EQ(messageOf(force->result), "Could not force quit (Function not implemented).");
        EXPECT_EQ(force->plainSignals, 0);
        EXPECT_EQ(kill(c.pid, 0), 0);
        EXPECT_FALSE(ProcFs::isZombie(c.pid));
    }
}

TEST(ProcessManagement, RefusedQuitWaitsInVainThenForceQuitEndsIt) {
    SKIP_AS_ROOT();
    FixtureProcess fixture({"--refuse-quit"});
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);

    // Delivered: its windows take WM_DELETE_WINDOW, and ignore it.
    auto quit = requestQuit(*details);
    ASSERT_TRUE(quit.ok()) << messageOf(quit);
    EXPECT_EQ(waitAndSee(*details, 2s), false);
    EXPECT_TRUE(fixture.isRunning());

    auto force = forceQuit(*details);
    ASSERT_TRUE(force.ok()) << messageOf(force);
    EXPECT_EQ(waitAndSee(*details, 3s), true);
    ASSERT_TRUE(fixture.waitForExit(10s));
    ASSERT_TRUE(fixture.waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*fixture.waitStatus()) && WTERMSIG(*fixture.waitStatus()) == SIGKILL);

    EXPECT_EQ(messageOf(requestQuit(*details)), kExited);
    EXPECT_EQ(messageOf(forceQuit(*details)), kExited);
}

TEST(ProcessManagement, ApplicationWithoutCloseableWindowsDoesNotAcceptTheQuit) {
    SKIP_AS_ROOT();
    // Its windows do not list WM_DELETE_WINDOW.
    test::ForeignWindows foreign(2, "Stubborn");
    ASSERT_TRUE(foreign.ready());
    auto details = inspectedDetails(foreign.pid());
    ASSERT_TRUE(details);
    const auto start = details->startMicros;

    EXPECT_EQ(messageOf(requestQuit(*details)), details->name + " did not accept the quit request.");
    runFor(300ms);
    auto record = ProcFs::record(foreign.pid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->startMicros, start);
    EXPECT_TRUE(RunningApplications::withProcessIdentifier(foreign.pid()));
}

// Every way the live process can differ from the recorded one is refused
// before anything reaches it: the fixture would quit on any request.
TEST(ProcessManagement, ChangedIdentityIsRefusedAndNothingIsSent) {
    SKIP_AS_ROOT();
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    const auto recorded = inspectedDetails(fixture.pid());
    ASSERT_TRUE(recorded && recorded->startMicros && recorded->executablePath);

    struct Case {
        const char* what;
        std::function<void(ProcessDetails&)> change;
        std::string message;
        bool exited;
    };
    const Case cases[] = {
        {"start time", [](ProcessDetails& d) { d.startMicros = *d.startMicros + 1; },
         "The process ID now belongs to a different process (different start time). Inspect the window "
         "again.",
         true},
        {"no start time", [](ProcessDetails& d) { d.startMicros.reset(); },
         "Paneprobe could not confirm the process identity (start time unavailable), so the action was not "
         "performed.",
         true},
        {"executable", [](ProcessDetails& d) { d.executablePath = "/opt/elsewhere/PaneprobeFixture"; },
         "The process ID now belongs to a different process (different executable). Inspect the window "
         "again.",
         false},
        {"bundle identifier", [](ProcessDetails& d) { d.bundleIdentifier = "com.example.Other"; },
         "The process ID now belongs to a different process (different bundle identifier). Inspect the "
         "window "
         "again.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessDetails changed = *recorded;
        c.change(changed);
        EXPECT_EQ(messageOf(validate(changed)), c.message);
        EXPECT_EQ(messageOf(requestQuit(changed)), c.message);
        EXPECT_EQ(messageOf(forceQuit(changed)), c.message);
        // A different start time means the recorded process is gone.
        EXPECT_EQ(hasExited(changed), c.exited);
    }
    runFor(500ms);
    EXPECT_TRUE(fixture.isRunning());
    EXPECT_FALSE(hasExited(*recorded));
    EXPECT_TRUE(validate(*recorded).ok());
}

TEST(ProcessManagement, AnotherUsersProcessIsRefused) {
    auto details = otherUsersProcess();
    if (!details)
        GTEST_SKIP() << "no process of another user is visible";
    ASSERT_TRUE(details->uid);
    std::string expected;
    if (details->pid <= 1)
        expected = details->name + " is a core system process.";
    else if (ProtectionPolicy::isCriticalName(details->name))
        expected = details->name +
                   " is a critical system component. Quitting it could log you out or make your "
                   "computer unresponsive.";
    else if (*details->uid == 0)
        expected = details->name + " runs as root. Paneprobe never asks for administrator privileges.";
    else
        expected = details->name + " belongs to another user.";

    EXPECT_EQ(messageOf(validate(*details)), expected);
    EXPECT_EQ(messageOf(requestQuit(*details)), expected);
    EXPECT_EQ(messageOf(forceQuit(*details)), expected);
    auto record = ProcFs::record(details->pid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->startMicros, details->startMicros);
}

// A desktop's panel runs under its own process name, while its desktop entry
// gives it another display name.
TEST(ProcessManagement, ProcessNamedLikeAPanelIsRefused) {
    SKIP_AS_ROOT();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string program = folder.filePath("xfce4-panel").toStdString();
    std::error_code ec;
    fs::copy_file(FixtureProcess::executablePath(), program, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(QDir(folder.path()).mkpath("data/applications"));
    std::ofstream(folder.filePath("data/applications/panel.desktop").toStdString())
        << "[Desktop Entry]\nType=Application\nName=Desktop Panel\nExec=" << program << "\n";
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", folder.filePath("data").toStdString());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    LaunchedProcess panel(pid);
    auto details = inspectedDetails(pid);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->name, "Desktop Panel");
    EXPECT_EQ(details->processName, "xfce4-panel");
    EXPECT_TRUE(details->isSystem);
    const std::string refusal = details->name +
                                " is a critical system component. Quitting it could log you out or "
                                "make your computer unresponsive.";
    EXPECT_EQ(messageOf(requestQuit(*details)), refusal);
    EXPECT_EQ(messageOf(forceQuit(*details)), refusal);
    runFor(300ms);
    EXPECT_EQ(kill(pid, 0), 0);
    panel.reset(0);
    waitpid(pid, nullptr, 0);
}

TEST(ProcessManagement, ProcessWithoutApplicationRecordIsSignalled) {
    SKIP_AS_ROOT();
    const std::pair<ActionResult (*)(const ProcessDetails&), int> cases[] = {{requestQuit, SIGTERM},
                                                                             {forceQuit, SIGKILL}};
    for (const auto& [action, signalNumber] : cases) {
        SCOPED_TRACE(signalNumber);
        // A client of the display without windows.
        test::XClientProcess child({});
        ASSERT_TRUE(child.read("ready"));
        auto details = ProcessMetadataService::details(child.pid(), std::nullopt);
        ASSERT_TRUE(details);
        EXPECT_FALSE(details->hasAppRecord);

        auto result = action(*details);
        ASSERT_TRUE(result.ok()) << messageOf(result);
        auto status = child.reap();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), signalNumber);
        EXPECT_TRUE(hasExited(*details));
    }
}

TEST(ProcessManagement, WaitForExitAnswers) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SleepingChild live(folder.path().toStdString());
    ASSERT_TRUE(live.waitUntilRunning());
    auto liveDetails = ProcessMetadataService::details(live.pid(), std::nullopt);
    ASSERT_TRUE(liveDetails);

    SleepingChild gone(folder.path().toStdString());
    ASSERT_TRUE(gone.waitUntilRunning());
    auto goneDetails = ProcessMetadataService::details(gone.pid(), std::nullopt);
    ASSERT_TRUE(goneDetails);
    kill(gone.pid(), SIGKILL);
    ASSERT_TRUE(gone.reap());

    CancellationToken cancelled;
    cancelled.cancel();

    EXPECT_EQ(waitAndSee(*liveDetails, 300ms), false);
    EXPECT_EQ(waitAndSee(*goneDetails, 5s), true);
    // Cancelled: false, even though the process has exited.
    EXPECT_EQ(waitAndSee(*goneDetails, 5s, cancelled), false);
    // A zero time-out never enters the polling loop, so it only asks once
    // whether the process has gone, cancelled or not.
    EXPECT_EQ(waitAndSee(*goneDetails, 0ms, cancelled), true);
    EXPECT_EQ(waitAndSee(*liveDetails, 0ms), false);
}

// A child that has exited but was not collected still holds its pid and
// answers kill(pid, 0); it has gone all the same.
TEST(ProcessManagement, ZombieHasExited) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SleepingChild child(folder.path().toStdString());
    ASSERT_TRUE(child.waitUntilRunning());
    auto details = ProcessMetadataService::details(child.pid(), std::nullopt);
    ASSERT_TRUE(details);
    EXPECT_FALSE(hasExited(*details));
    kill(child.pid(), SIGKILL);
    ASSERT_TRUE(runUntil([&] { return ProcFs::isZombie(child.pid()); }, 5s));
    EXPECT_EQ(kill(child.pid(), 0), 0);
    EXPECT_TRUE(hasExited(*details));
    EXPECT_EQ(waitAndSee(*details, 5s), true);
    EXPECT_TRUE(child.reap());
}

TEST(ProcessManagement, WaitForExitAnswersOnceOnTheEventLoop) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SleepingChild live(folder.path().toStdString());
    ASSERT_TRUE(live.waitUntilRunning());
    auto details = ProcessMetadataService::details(live.pid(), std::nullopt);
    ASSERT_TRUE(details);

    QObject context;
    int answers = 0;
    waitForExit(*details, 0ms, &context, [&](bool) { ++answers; });
    EXPECT_EQ(answers, 0) << "answered inside the call";
    EXPECT_TRUE(runUntil([&] { return answers > 0; }, 10s));
    runFor(200ms);
    EXPECT_EQ(answers, 1);

    // Cancelling a long wait ends it at the next poll.
    CancellationToken token;
    std::optional<bool> answer;
    waitForExit(
        *details, 30s, &context, [&](bool exited) { answer = exited; }, token);
    runFor(200ms);
    EXPECT_FALSE(answer);
    token.cancel();
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }, 5s));
    EXPECT_EQ(answer, false);

    // A wait whose context is gone ends without a word.
    auto shortLived = std::make_unique<QObject>();
    bool called = false;
    waitForExit(*details, 300ms, shortLived.get(), [&](bool) { called = true; });
    runFor(50ms);
    shortLived.reset();
    runFor(600ms);
    EXPECT_FALSE(called);
}

TEST(ProcessManagement, RelaunchOpensTheBundleAgain) {
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);
    ASSERT_EQ(details->bundlePath, FixtureProcess::bundlePath());
    ASSERT_EQ(details->bundleIdentifier, kFixtureIdentifier);

    // Another instance that runs is no relaunch: a new process is started.
    auto second = relaunchAndSee(*details);
    ASSERT_TRUE(second && second->ok()) << (second ? second->error().message : "no answer");
    LaunchedProcess secondLaunched(second->value());
    EXPECT_NE(second->value(), fixture.pid());
    EXPECT_TRUE(fixture.isRunning());
    auto secondStart = ProcFs::startMicros(second->value());
    ASSERT_TRUE(secondStart && details->startMicros);
    EXPECT_GE(*secondStart, *details->startMicros);
    EXPECT_TRUE(RunningApplications::withProcessIdentifier(second->value()));
    secondLaunched.reset(0);

    fixture.stop();
    auto again = relaunchAndSee(*details);
    ASSERT_TRUE(again && again->ok()) << (again ? again->error().message : "no answer");
    LaunchedProcess launched(again->value());
    EXPECT_NE(again->value(), fixture.pid());
    auto app = RunningApplications::withProcessIdentifier(again->value());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), kFixtureIdentifier);
}

TEST(ProcessManagement, RelaunchRefusals) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    auto copyFixture = [&](const std::string& name) {
        fs::path copy = root / name;
        fs::copy(FixtureProcess::bundlePath(), copy, fs::copy_options::recursive);
        return copy;
    };
    // A bundle whose identifier changed since the inspection.
    const fs::path renamed = copyFixture("Renamed.app");
    {
        const fs::path plist = renamed / "Contents" / "Info.plist";
        std::ifstream in(plist);
        std::stringstream text;
        text << in.rdbuf();
        std::string info = text.str();
        const auto at = info.find(kFixtureIdentifier);
        ASSERT_NE(at, std::string::npos);
        info.replace(at, std::string(kFixtureIdentifier).size(), "com.example.Impostor");
        std::ofstream(plist, std::ios::trunc) << info;
    }
    // The same identifier, but nothing to run.
    const fs::path hollow = copyFixture("Hollow.app");
    fs::remove(hollow / "Contents" / "MacOS" / "PaneprobeFixture");

    auto recorded = [](std::optional<std::string> path) {
        ProcessDetails details;
        details.pid = 4000000;
        details.name = "PaneprobeFixture";
        details.bundleIdentifier = kFixtureIdentifier;
        details.bundlePath = std::move(path);
        return details;
    };
    const std::string missing = (root / "Gone.app").string();
    const std::pair<ProcessDetails, std::string> cases[] = {
        {recorded(std::nullopt), "No desktop entry to relaunch the program from."},
        {recorded(renamed.string()),
         "The application at " + renamed.string() + " is no longer the one that was running."},
        {recorded(missing), "The application at " + missing + " is no longer the one that was running."},
        {recorded(hollow.string()),
         "Could not relaunch PaneprobeFixture: The application has no executable."},
    };
    for (const auto& [details, message] : cases) {
        SCOPED_TRACE(details.bundlePath.value_or("(none)"));
        auto result = relaunchAndSee(details);
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->ok()) << result->value();
        EXPECT_EQ(result->error().message, message);
    }
    EXPECT_TRUE(RunningApplications::withBundleIdentifier(kFixtureIdentifier).empty());
    EXPECT_TRUE(RunningApplications::withBundleIdentifier("com.example.Impostor").empty());
}

} // namespace
} // namespace paneprobe
