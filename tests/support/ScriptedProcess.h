#pragma once

#include "app/services/RestartCoordinator.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace paneprobe::test {

inline constexpr std::int32_t kNewPID = 4242;

// A process as the restart flows see it, with scripted answers; counts the
// calls.
struct ScriptedProcess {
    using ActionResult = ProcessManagementService::ActionResult;
    using RelaunchResult = ProcessManagementService::RelaunchResult;

    ActionResult quitAnswer = ActionResult(std::monostate{});
    ActionResult forceAnswer = ActionResult(std::monostate{});
    // The wait (counted from 1) that sees the exit after the polite quit; 0: none does.
    int exitsOnWait = 0;
    bool exitsAfterForce = true;
    RelaunchResult relaunchAnswer = RelaunchResult(kNewPID);
    // The process is gone before the flow begins.
    bool exitedBefore = false;

    int quitCalls = 0;
    int forceCalls = 0;
    int waitCalls = 0;
    int relaunchCalls = 0;
    std::vector<std::chrono::milliseconds> waitTimeouts;

    RestartCoordinator::Operations operations() {
        using std::chrono::milliseconds;
        RestartCoordinator::Operations ops;
        ops.requestQuit = [this](const ProcessDetails&) {
            ++quitCalls;
            return quitAnswer;
        };
        ops.forceQuit = [this](const ProcessDetails&) {
            ++forceCalls;
            return forceAnswer;
        };
        // Like the real wait: answers after the time-out unless the process
        // exits, and false once cancelled.
        ops.waitForExit = [this](const ProcessDetails&, milliseconds timeout, QObject* context,
                                 std::function<void(bool)> completion, CancellationToken cancellation) {
            ++waitCalls;
            waitTimeouts.push_back(timeout);
            const bool exits = forceCalls > 0 ? exitsAfterForce : waitCalls == exitsOnWait;
            QTimer::singleShot(exits ? milliseconds(0) : std::min(timeout, milliseconds(20)), context,
                               [=] { completion(!cancellation.isCancelled() && exits); });
        };
        ops.hasExited = [this](const ProcessDetails&) { return exitedBefore; };
        ops.relaunch = [this](const ProcessDetails&, QObject* context,
                              std::function<void(RelaunchResult)> done) {
            ++relaunchCalls;
            QTimer::singleShot(0, context, [this, done] { done(relaunchAnswer); });
        };
        return ops;
    }
};

} // namespace paneprobe::test
