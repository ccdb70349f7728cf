#pragma once

#include "app/services/CancellationToken.h"
#include "app/services/ProcessDetails.h"
#include "app/services/ProcessManagementService.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace paneprobe {

// Drives the restart of one application: ask it to quit, count down while it
// exits, offer a force quit when it does not, and open it again. Its flows
// run on the event loop and hold the coordinator weakly: when it is gone they
// end without a word. Main thread only.
class RestartCoordinator : public QObject {
    Q_OBJECT

  public:
    class Phase {
      public:
        enum class Kind {
            waiting,
            finished,
            failed,
            idle,
            quitting,
            quitTimedOut,
            forceQuitting,
            relaunching
        };

        // Waiting for the exit, with the seconds left (15 down to 1).
        static Phase waiting(int secondsLeft) { return Phase(Kind::waiting, secondsLeft, 0, {}); }
        static Phase finished(std::int32_t newPID) { return Phase(Kind::finished, 0, newPID, {}); }
        static Phase failed(std::string message) { return Phase(Kind::failed, 0, 0, std::move(message)); }
        static Phase idle() { return Phase(Kind::idle, 0, 0, {}); }
        static Phase quitting() { return Phase(Kind::quitting, 0, 0, {}); }
        static Phase quitTimedOut() { return Phase(Kind::quitTimedOut, 0, 0, {}); }
        static Phase forceQuitting() { return Phase(Kind::forceQuitting, 0, 0, {}); }
        static Phase relaunching() { return Phase(Kind::relaunching, 0, 0, {}); }

        Kind kind() const { return kind_; }
        // The payload of `waiting`, `finished` and `failed`; 0 or empty otherwise.
        int secondsLeft() const { return secondsLeft_; }
        std::int32_t newPID() const { return newPID_; }
        const std::string& message() const { return message_; }

        bool operator==(const Phase&) const = default;

      private:
        Phase(Kind kind, int secondsLeft, std::int32_t newPID, std::string message)
            : kind_(kind), secondsLeft_(secondsLeft), newPID_(newPID), message_(std::move(message)) {}
        Kind kind_;
        int secondsLeft_;
        std::int32_t newPID_;
        std::string message_;
    };

    // How long the steps last. Tests shorten them.
    struct Timing {
        // One step of the countdown; there are 15.
        std::chrono::milliseconds waitStep{1000};
        // The wait for the exit after a force quit.
        std::chrono::milliseconds forceWait{5000};
        // The pause between the exit and opening the application again.
        std::chrono::milliseconds relaunchPause{400};
    };

    // The process actions the flows take; system() is ProcessManagementService.
    struct Operations {
        std::function<ProcessManagementService::ActionResult(const ProcessDetails&)> requestQuit;
        std::function<ProcessManagementService::ActionResult(const ProcessDetails&)> forceQuit;
        std::function<void(const ProcessDetails&, std::chrono::milliseconds, QObject*,
                           std::function<void(bool)>, CancellationToken)>
            waitForExit;
        std::function<void(const ProcessDetails&, QObject*,
                           std::function<void(ProcessManagementService::RelaunchResult)>)>
            relaunch;
        // Whether the recorded process is gone; when empty, it is taken to run.
        std::function<bool(const ProcessDetails&)> hasExited;

        static Operations system();
    };

    static constexpr int kCountdownSeconds = 15;

    explicit RestartCoordinator(ProcessDetails details, QObject* parent = nullptr);
    RestartCoordinator(ProcessDetails details, Operations operations, Timing timing,
                       QObject* parent = nullptr);
    ~RestartCoordinator() override;

    const Phase& phase() const { return phase_; }
    const ProcessDetails& details() const { return details_; }
    // Run after the phase becomes `finished`.
    std::function<void()> onFinished;

    // Begins the quit flow; only from `idle` or `failed`. When the process
    // has exited already, it goes straight on to opening the application
    // again if this coordinator's relaunch failed, and fails otherwise.
    void start();
    // Force quits and goes on to the relaunch; only in `quitTimedOut`.
    void forceQuitAndContinue();
    // Stops the flow; the phase becomes `idle` unless it is `finished` or
    // `failed`. A relaunch already under way still ends in one of those.
    void cancel();

  signals:
    // Emitted on every assignment of the phase.
    void phaseChanged();

  private:
    void setPhase(Phase phase);
    CancellationToken beginTask();
    void countdown(int secondsLeft, CancellationToken task);
    void relaunch();
    void openAgain();

    Phase phase_ = Phase::idle();
    const ProcessDetails details_;
    // The flow in progress.
    std::optional<CancellationToken> task_;
    // Ends the relaunch pause early; set while it runs.
    std::function<void()> endPause_;
    // Our own relaunch failed: a new start tries it again.
    bool relaunchFailed_ = false;
    Operations operations_;
    Timing timing_;
};

} // namespace paneprobe
