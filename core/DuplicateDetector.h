#pragma once

#include "core/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// Finds twins: windows of one process whose bounds agree after rounding every
// edge value to the nearest half point.
namespace DuplicateDetector {

// Standardized minX, minY, width and height in half points, rounded with
// halves away from zero.
struct Key {
    std::int32_t pid = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;

    auto operator<=>(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
};

// Absent for a window without positive area, and for bounds too large for
// 64-bit half points (never the case for parsed bounds).
std::optional<Key> key(const WindowInfo& window);

// Window id → size of its twin group (1 when alone). Windows without a key
// have no entry; callers read a missing entry as 1.
std::unordered_map<std::uint32_t, std::int64_t> duplicateCounts(const std::vector<WindowInfo>& windows);

// The same sizes by position in the list (0 for a window without a key),
// computed without a map: the ranker calls it on every pointer move.
std::vector<std::int64_t> groupSizes(std::span<const WindowInfo* const> windows);

// Twin groups of two or more, each front to back, front-most group first.
std::vector<std::vector<WindowInfo>> duplicateGroups(const std::vector<WindowInfo>& windows);

// The windows of the list, in list order, other than `window` itself (by id),
// whose bounds overlap it with positive width and height.
std::vector<WindowInfo> overlapping(const WindowInfo& window, const std::vector<WindowInfo>& windows);

} // namespace DuplicateDetector

} // namespace paneprobe
