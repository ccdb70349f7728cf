#pragma once

#include "app/model/InspectionResult.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace paneprobe {

// The life shared by the inspection and the timed capture: made through
// make(), from start to end it keeps itself alive and is the current one of
// its kind, a newer one cancels it, it ends once, and its completion runs at
// most once. Main thread only.
template <class Session> class SessionLifetime : public std::enable_shared_from_this<Session> {
  public:
    // Receives the result, or nothing when the session was cancelled.
    using Completion = std::function<void(std::optional<InspectionResult>)>;

    // The running session of this kind, if any.
    static std::shared_ptr<Session> current() { return currentSlot().lock(); }

    const Completion& completion() const { return completion_; }
    bool isFinished() const { return finished_; }
    bool isRunning() const { return keepAlive_ != nullptr; }

    // Ends without a result (nothing when already finished).
    void cancel() {
        if (finished_) {
            return;
        }
        static_cast<Session*>(this)->end();
        completion_(std::nullopt);
    }

  protected:
    explicit SessionLifetime(Completion completion) : completion_(std::move(completion)) {}

    // Deleted on the event loop, never inside one of its own calls, so the
    // last reference may go anywhere.
    template <class... Arguments> static std::shared_ptr<Session> make(Arguments&&... arguments) {
        return std::shared_ptr<Session>(new Session(std::forward<Arguments>(arguments)...),
                                        [](Session* session) { session->deleteLater(); });
    }

    // The first steps of a start: a running session of this kind is
    // cancelled, and this one becomes current and keeps itself alive. False
    // when it has started or ended already.
    bool beginRunning() {
        if (finished_ || keepAlive_) {
            return false;
        }
        if (auto running = current(); running && running.get() != this && !running->isFinished()) {
            running->cancel();
        }
        currentSlot() = this->weak_from_this();
        keepAlive_ = this->shared_from_this();
        return true;
    }

    // The first step of an end; false when it has ended already.
    bool beginEnding() {
        if (finished_) {
            return false;
        }
        finished_ = true;
        return true;
    }

    // The last steps of an end: no longer current, no longer kept alive.
    void finishEnding() {
        if (current().get() == this) {
            currentSlot().reset();
        }
        keepAlive_.reset();
    }

    // Stops a timer for good; it may be the one whose signal is being handled.
    static void dropTimer(QTimer*& timer) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
            timer = nullptr;
        }
    }

  private:
    static std::weak_ptr<Session>& currentSlot() {
        static std::weak_ptr<Session> session;
        return session;
    }

    const Completion completion_;
    bool finished_ = false;
    std::shared_ptr<Session> keepAlive_;
};

} // namespace paneprobe
