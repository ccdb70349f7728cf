#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace paneprobe::test {

// An X session manager (XSMP over ICE) of the test's own, on a thread: it
// registers each client that connects, asks it to save its state at once,
// and records the restart style hint that the client sets.
class FakeSessionManager {
  public:
    FakeSessionManager();
    ~FakeSessionManager();
    FakeSessionManager(const FakeSessionManager&) = delete;
    FakeSessionManager& operator=(const FakeSessionManager&) = delete;

    // The value for SESSION_MANAGER; empty when listening failed.
    const std::string& address() const { return address_; }
    // The client's RestartStyleHint once it has set one (SmRestartNever is 3).
    std::optional<int> restartStyleHint() const;
    // The client has finished saving.
    bool saveDone() const { return saveDone_; }

  private:
    void run();

    std::string address_;
    std::atomic<int> restartStyleHint_{-1};
    std::atomic<bool> saveDone_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace paneprobe::test
