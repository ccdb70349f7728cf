#pragma once

#include <atomic>
#include <memory>

namespace paneprobe {

// The cancellation flag of one piece of asynchronous work. Copies share the
// flag: the owner keeps one to cancel, the work keeps one and looks at it at
// each of its pauses. Cancelling cannot be undone.
class CancellationToken {
  public:
    CancellationToken() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }

    bool operator==(const CancellationToken& other) const { return cancelled_ == other.cancelled_; }

  private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

} // namespace paneprobe
