/*
 * Runs a restart as a chain of event-loop callbacks. start posts the quit request, countdown waits
 * one step at a time down from 15, forceQuitAndContinue begins a new chain after the timeout, and
 * relaunch pauses before openAgain reopens the application. Each chain carries the
 * CancellationToken from beginTask, which cancels the previous token, so only the newest chain can
 * still change the phase. Every callback also checks a QPointer, and each phase change goes
 * through setPhase.
 */
#include "app/services/RestartCoordinator.h"

#include "core/ProcessIdentity.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace paneprobe {

// Binds the free functions of ProcessManagementService; tests pass their own Operations and
// shorter Timing to the other constructor.
RestartCoordinator::Operations RestartCoordinator::Operations::system() {
    return Operations{ProcessManagementService::requestQuit, ProcessManagementService::forceQuit,
                      ProcessManagementService::waitForExit, ProcessManagementService::relaunch,
                      ProcessManagementService::hasExited};
}

RestartCoordinator::RestartCoordinator(ProcessDetails details, QObject* parent)
    : RestartCoordinator(std::move(details), Operations::system(), Timing{}, parent) {}

RestartCoordinator::RestartCoordinator(ProcessDetails details, Operations operations, Timing timing,
                                       QObject* parent)
    : QObject(parent), details_(std::move(details)), operations_(std::move(operations)), timing_(timing) {}

RestartCoordinator::~RestartCoordinator() {
    // Waits bound to us stop with us; the flag tells any that are not.
    if (task_)
        task_->cancel();
}

void RestartCoordinator::setPhase(Phase phase) {
    // The signal fires even when the new phase equals the old one.
    phase_ = std::move(phase);
    emit phaseChanged();
}

CancellationToken RestartCoordinator::beginTask() {
    // Cancelling the previous flow's token makes its pending callbacks stop at their isCancelled
    // check.
    if (task_)
        task_->cancel();
    CancellationToken task;
    task_ = task;
    return task;
}

void RestartCoordinator::start() {
    // A start while a flow runs is ignored.
    if (phase_.kind() != Phase::Kind::idle && phase_.kind() != Phase::Kind::failed)
        return;
    // The task exists before the phase is published, so that an observer
    // may cancel it on seeing the phase.
    CancellationToken task = beginTask();
    setPhase(Phase::quitting());
    QPointer<RestartCoordinator> weak(this);
    // The zero-delay timer makes the quit request run only after start has returned and observers
    // of `quitting` have run.
    QTimer::singleShot(0, this, [weak, task] {
        // Cancelled before it began: no quit request at all.
        if (!weak || task.isCancelled())
            return;
        // Nothing left to quit. Only a relaunch of our own that failed is
        // tried again; a process that ended otherwise (perhaps restarted
        // already) is not opened a second time.
        if (weak->operations_.hasExited && weak->operations_.hasExited(weak->details_)) {
            if (weak->relaunchFailed_)
                weak->relaunch();
            else
                weak->setPhase(Phase::failed(IdentityCheck::exited().explanation()));
            return;
        }
        auto quit = weak->operations_.requestQuit(weak->details_);
        // Checked again, because the coordinator can be gone once the call returns.
        if (!weak)
            return;
        if (!quit) {
            weak->setPhase(Phase::failed(quit.error().message));
            return;
        }
        weak->countdown(kCountdownSeconds, task);
    });
}

void RestartCoordinator::countdown(int secondsLeft, CancellationToken task) {
    if (task.isCancelled())
        return;
    setPhase(Phase::waiting(secondsLeft));
    // This catches an observer that cancelled on seeing `waiting`, so no wait begins.
    if (task.isCancelled())
        return;
    QPointer<RestartCoordinator> weak(this);
    // Each step waits timing_.waitStep: with secondsLeft 3 and no exit it recurses with 2, and at
    // 1 it gives quitTimedOut, 15 steps in all by default.
    operations_.waitForExit(
        details_, timing_.waitStep, this,
        [weak, task, secondsLeft](bool exited) {
            if (!weak || task.isCancelled())
                return;
            if (exited)
                weak->relaunch();
            else if (secondsLeft > 1)
                weak->countdown(secondsLeft - 1, task);
            else
                weak->setPhase(Phase::quitTimedOut());
        },
        task);
}

void RestartCoordinator::forceQuitAndContinue() {
    if (phase_.kind() != Phase::Kind::quitTimedOut)
        return;
    CancellationToken task = beginTask();
    setPhase(Phase::forceQuitting());
    QPointer<RestartCoordinator> weak(this);
    QTimer::singleShot(0, this, [weak, task] {
        if (!weak || task.isCancelled())
            return;
        auto force = weak->operations_.forceQuit(weak->details_);
        if (!weak)
            return;
        if (!force) {
            weak->setPhase(Phase::failed(force.error().message));
            return;
        }
        // The wait is bound to the coordinator, so it stops when the coordinator is destroyed.
        weak->operations_.waitForExit(
            weak->details_, weak->timing_.forceWait, weak.data(),
            [weak, task](bool exited) {
                if (!weak || task.isCancelled())
                    return;
                if (exited)
                    weak->relaunch();
                else
                    weak->setPhase(
                        Phase::failed(weak->details_.name + " is still running after Force Quit."));
            },
            task);
    });
}

void RestartCoordinator::relaunch() {
    // Once the process has exited it is opened again in any case: a cancel
    // only shortens the pause, also one made on seeing `relaunching`.
    QPointer<RestartCoordinator> weak(this);
    // The timer and endPause_ share this flag, so whichever fires first opens the application and
    // the other does nothing: openAgain runs once for each relaunch.
    auto ended = std::make_shared<bool>(false);
    auto proceed = [weak, ended] {
        if (*ended || !weak)
            return;
        *ended = true;
        weak->endPause_ = nullptr;
        weak->openAgain();
    };
    endPause_ = proceed;
    // The pause is armed and endPause_ set before the phase is published, so that a cancel made on
    // seeing `relaunching` can shorten the pause.
    QTimer::singleShot(timing_.relaunchPause, this, proceed);
    setPhase(Phase::relaunching());
}

void RestartCoordinator::openAgain() {
    QPointer<RestartCoordinator> weak(this);
    operations_.relaunch(details_, this, [weak](ProcessManagementService::RelaunchResult result) {
        if (!weak)
            return;
        if (!result) {
            // Remembered so that the next start, finding the process gone, opens it again instead
            // of failing.
            weak->relaunchFailed_ = true;
            weak->setPhase(Phase::failed(result.error().message));
            return;
        }
        weak->setPhase(Phase::finished(result.value()));
        // Checked again, since an observer of phaseChanged may have destroyed the coordinator.
        if (weak && weak->onFinished)
            weak->onFinished();
    });
}

void RestartCoordinator::cancel() {
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    // std::exchange clears endPause_ and posts the end of the pause, so the relaunch goes on
    // without running inside cancel.
    if (endPause_)
        QTimer::singleShot(0, this, std::exchange(endPause_, nullptr));
    if (phase_.kind() != Phase::Kind::finished && phase_.kind() != Phase::Kind::failed)
        setPhase(Phase::idle());
}

} // namespace paneprobe
