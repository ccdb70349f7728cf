#pragma once

#include "app/services/ProcessDetails.h"
#include "app/services/ProcessMetadataService.h"
#include "platform/applications/RunningApplication.h"
#include "platform/process/ProcFs.h"
#include "tests/support/WindowManagerSync.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include <unistd.h>

namespace paneprobe::test {

// Runs the event loop until the predicate holds or the timeout passes;
// answers the predicate.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QTimer limit;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    limit.setSingleShot(true);
    limit.start(timeout);
    loop.exec();
    return done();
}

// Runs the event loop for a while, so that anything pending gets its chance.
inline void runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

// The details recorded for a process once it has an application record, as
// the window detail pane records them.
inline std::optional<ProcessDetails> inspectedDetails(pid_t pid) {
    if (!runUntil([pid] { return RunningApplications::withProcessIdentifier(pid).has_value(); },
                  std::chrono::seconds(10)))
        return std::nullopt;
    return ProcessMetadataService::details(pid, std::nullopt);
}

// The protection policy never lets the program touch root's processes, so
// the quit tests need an unprivileged user (scripts/test runs them as one).
inline bool runsAsRoot() {
    return getuid() == 0;
}

// A process that a relaunch opened: not our child, so it is killed by pid and
// waited for until its windows are gone.
class LaunchedProcess {
  public:
    explicit LaunchedProcess(std::int32_t pid = 0) { reset(pid); }
    ~LaunchedProcess() { stop(); }
    LaunchedProcess(const LaunchedProcess&) = delete;
    LaunchedProcess& operator=(const LaunchedProcess&) = delete;

    std::int32_t pid() const { return pid_; }
    void reset(std::int32_t pid) {
        stop();
        pid_ = pid;
        auto record = ProcFs::record(pid);
        start_ = record ? std::optional(record->startMicros) : std::nullopt;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        // Only the process we were given, not one that took its pid since.
        auto record = ProcFs::record(pid_);
        if (record && std::optional(record->startMicros) == start_)
            signalOnceSettled(pid_, SIGKILL);
        const auto pid = pid_;
        runUntil([pid] { return !RunningApplications::withProcessIdentifier(pid).has_value(); },
                 std::chrono::seconds(5));
        settleWindowManager();
        pid_ = 0;
    }

  private:
    std::int32_t pid_ = 0;
    std::optional<std::uint64_t> start_;
};

} // namespace paneprobe::test
