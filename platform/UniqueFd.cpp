#include "platform/UniqueFd.h"

#include <utility>

#include <unistd.h>

namespace paneprobe {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

UniqueFd::~UniqueFd() {
    reset();
}

void UniqueFd::reset(int fd) noexcept {
    // Linux frees the descriptor even when close() reports an error, so it
    // is never retried.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::release() noexcept {
    return std::exchange(fd_, -1);
}

} // namespace paneprobe
