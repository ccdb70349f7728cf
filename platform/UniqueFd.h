#pragma once

namespace paneprobe {

// The one owner of a file descriptor: it closes the descriptor when it goes
// out of scope or takes another. Moves hand the descriptor over; -1 means
// none.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held so far and owns `fd` instead.
    void reset(int fd = -1) noexcept;
    // Gives the descriptor up without closing it.
    int release() noexcept;

  private:
    int fd_ = -1;
};

} // namespace paneprobe
