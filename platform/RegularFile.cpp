#include "platform/RegularFile.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe::RegularFile {

namespace {

RegularFile::Stamp stampOf(const struct stat& info) {
    auto nanos = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
            nanos(info.st_mtim), nanos(info.st_ctim)};
}

} // namespace

std::optional<Stamp> stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

namespace {

// O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then tells
// what was opened, so nothing but a regular file is read.
UniqueFd openRegular(const std::string& path, struct stat& info) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.valid() && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

} // namespace

namespace {

// Reads until `capacity` bytes are in or the file ends; the count, absent on
// an error.
std::optional<std::size_t> readInto(int fd, char* data, std::size_t capacity) {
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(fd, data + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

} // namespace

std::optional<std::string> readHead(const std::string& path, std::size_t length) {
    struct stat info {};
    const UniqueFd fd = openRegular(path, info);
    if (!fd.valid())
        return std::nullopt;
    std::string bytes(length, '\0');
    const auto got = readInto(fd.get(), bytes.data(), length);
    if (!got)
        return std::nullopt;
    bytes.resize(*got);
    return bytes;
}

std::optional<Contents> read(const std::string& path, std::uint64_t limit) {
    struct stat info {};
    const UniqueFd fd = openRegular(path, info);
    if (!fd.valid() || std::uint64_t(info.st_size) > limit)
        return std::nullopt;
    Contents contents;
    contents.stamp = stampOf(info);
    // One byte more than the size said tells whether the file grew.
    contents.bytes.resize(std::size_t(info.st_size) + 1);
    std::size_t length = 0;
    for (;;) {
        const auto got = readInto(fd.get(), contents.bytes.data() + length, contents.bytes.size() - length);
        if (!got)
            return std::nullopt;
        length += *got;
        if (length < contents.bytes.size())
            break; // the end
        if (length > limit)
            return std::nullopt;
        contents.bytes.resize(std::min<std::uint64_t>(limit + 1, length + 4096));
    }
    contents.bytes.resize(length);
    return contents;
}

bool isAbsentOrRegular(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(info.st_mode);
}

} // namespace paneprobe::RegularFile
