#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// Reads files that other programs or users may have replaced by something
// hostile: only regular files (a FIFO, a device or /dev/zero behind a
// symbolic link is refused without blocking) and only up to a size limit.
namespace RegularFile {

// What identifies one version of a file, for caches.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanos = 0;
    std::int64_t changedNanos = 0;
    bool operator==(const Stamp&) const = default;
};

struct Contents {
    std::string bytes;
    Stamp stamp;
};

// The stamp of a regular file; absent for anything else or a missing file.
std::optional<Stamp> stamp(const std::string& path);
// The whole file; absent when it is not a regular file, is larger than
// limit, or cannot be read.
std::optional<Contents> read(const std::string& path, std::uint64_t limit);
// Up to `length` bytes from the start of a regular file (of any size).
std::optional<std::string> readHead(const std::string& path, std::size_t length);
// Whether nothing but a regular file (or nothing at all) is at the path.
bool isAbsentOrRegular(const std::string& path);

} // namespace RegularFile

} // namespace paneprobe
