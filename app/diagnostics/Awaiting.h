#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QMetaObject>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <functional>
#include <optional>
#include <utility>

namespace paneprobe {

// Whether a number of seconds can be slept: finite, not negative, and fewer
// than 2^64 nanoseconds.
inline bool isSleepable(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 && seconds * 1e9 < 18446744073709551616.0;
}

// Suspends a coroutine on the main thread's event loop for that many seconds
// while everything else on the loop goes on running. A time that is not
// sleepable is not slept.
inline QCoro::Task<> sleepSeconds(double seconds) {
    if (!isSleepable(seconds)) {
        co_return;
    }
    // A timer takes at most INT_MAX milliseconds at once.
    constexpr std::chrono::hours step{1};
    std::chrono::duration<double> remaining{seconds};
    while (remaining > step) {
        co_await QCoro::sleepFor(step);
        remaining -= step;
    }
    co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::nanoseconds>(remaining));
}

// Awaits an operation that reports once through a completion handler:
// `start` is handed the handler and begins the operation. The coroutine goes
// on with the reported value on a later turn of the event loop, never inside
// the operation's own call. The operation must report exactly once.
template <class T> class Completion {
  public:
    using Handler = std::function<void(T)>;

    explicit Completion(std::function<void(Handler)> start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        start_([this, handle](T value) {
            value_.emplace(std::move(value));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume() { return std::move(*value_); }

  private:
    std::function<void(Handler)> start_;
    std::optional<T> value_;
};

} // namespace paneprobe
