/*
 * Groups windows into twins by a key of owner process plus standardized bounds rounded to half
 * points, so two windows of one process whose edges differ by under a quarter point usually share
 * a key. key builds that key, and every other routine compares keys rather than raw doubles.
 * duplicateCounts and groupSizes give each window the size of its group; duplicateGroups lists
 * groups of two or more in stacking order. overlapping is separate and tests only positive-area
 * intersection by id.
 */
#include "core/DuplicateDetector.h"

#include "core/Hashing.h"

#include <algorithm>
#include <cmath>

namespace paneprobe::DuplicateDetector {

namespace {

// Doubles and rounds one edge value; absent when the result does not fit.
std::optional<std::int64_t> halfPoints(double value) {
    // Edges 10.25 and 10.49 both become 21 (20.5 rounds away from zero, 20.98 rounds up), so they
    // share a key.
    double rounded = std::round(value * 2); // halves away from zero
    // 2^63 is exact as a double; the range check also rejects NaN.
    constexpr double limit = 9223372036854775808.0;
    if (!(rounded >= -limit && rounded < limit)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

// Groups window indices by key, groups in order of first appearance.
std::vector<std::vector<std::size_t>> group(const std::vector<WindowInfo>& windows) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<Key, std::size_t, KeyHash> groupOf;
    groupOf.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto k = key(windows[i]);
        // Windows without a key join no group, so they never appear in duplicateGroups.
        if (!k) {
            continue;
        }
        // The map stores the group's position in `groups`; the first window with a key opens a new
        // group at the end, which keeps groups in order of first appearance.
        auto [it, inserted] = groupOf.try_emplace(*k, groups.size());
        if (inserted) {
            groups.emplace_back();
        }
        groups[it->second].push_back(i);
    }
    return groups;
}

} // namespace

std::size_t KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(key.pid);
    hashCombine(seed, std::hash<std::int64_t>{}(key.x));
    hashCombine(seed, std::hash<std::int64_t>{}(key.y));
    hashCombine(seed, std::hash<std::int64_t>{}(key.w));
    hashCombine(seed, std::hash<std::int64_t>{}(key.h));
    return seed;
}

std::optional<Key> key(const WindowInfo& window) {
    // The negated comparison also turns away a NaN area.
    if (!(window.area() > 0)) {
        return std::nullopt;
    }
    // Standardizing first makes a rectangle with negative width or height key the same as its
    // flipped equivalent.
    Rect r = window.bounds.standardized();
    auto x = halfPoints(r.origin.x);
    auto y = halfPoints(r.origin.y);
    auto w = halfPoints(r.size.width);
    auto h = halfPoints(r.size.height);
    if (!x || !y || !w || !h) {
        return std::nullopt;
    }
    return Key{window.ownerPID, *x, *y, *w, *h};
}

std::unordered_map<std::uint32_t, std::int64_t> duplicateCounts(const std::vector<WindowInfo>& windows) {
    std::vector<const WindowInfo*> pointers;
    pointers.reserve(windows.size());
    for (const WindowInfo& w : windows) {
        pointers.push_back(&w);
    }
    std::vector<std::int64_t> sizes = groupSizes(pointers);
    std::unordered_map<std::uint32_t, std::int64_t> counts;
    counts.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Sizes of 0 mark keyless windows and are left out of the map; if two windows share an id,
        // the later one's size is kept.
        if (sizes[i] > 0) {
            counts[windows[i].id] = sizes[i];
        }
    }
    return counts;
}

std::vector<std::int64_t> groupSizes(std::span<const WindowInfo* const> windows) {
    std::vector<std::int64_t> sizes(windows.size(), 0);
    std::vector<std::pair<Key, std::size_t>> keyed;
    keyed.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (auto k = key(*windows[i])) {
            keyed.emplace_back(*k, i);
        }
    }
    // Sorting by the defaulted Key ordering puts equal keys next to each other, so each run below
    // is one twin group; the index in the pair only breaks ties.
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t begin = 0; begin < keyed.size();) {
        std::size_t end = begin + 1;
        while (end < keyed.size() && keyed[end].first == keyed[begin].first) {
            ++end;
        }
        for (std::size_t i = begin; i < end; ++i) {
            // Every member of a run gets the run's length, e.g. three equal keys each get 3, and a
            // lone window gets 1.
            sizes[keyed[i].second] = static_cast<std::int64_t>(end - begin);
        }
        begin = end;
    }
    return sizes;
}

std::vector<std::vector<WindowInfo>> duplicateGroups(const std::vector<WindowInfo>& windows) {
    std::vector<std::vector<WindowInfo>> result;
    for (const auto& members : group(windows)) {
        if (members.size() < 2) {
            continue;
        }
        std::vector<WindowInfo> twins;
        twins.reserve(members.size());
        for (std::size_t i : members) {
            twins.push_back(windows[i]);
        }
        // A stable sort keeps list order among twins with the same stackIndex.
        std::stable_sort(twins.begin(), twins.end(), [](const WindowInfo& a, const WindowInfo& b) {
            return a.stackIndex < b.stackIndex;
        });
        result.push_back(std::move(twins));
    }
    // Each group is already sorted, so its front member is its front-most window and decides the
    // group's place.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.front().stackIndex < b.front().stackIndex;
    });
    return result;
}

std::vector<WindowInfo> overlapping(const WindowInfo& window, const std::vector<WindowInfo>& windows) {
    std::vector<WindowInfo> result;
    for (const WindowInfo& other : windows) {
        if (other.id == window.id) {
            continue;
        }
        Rect i = other.bounds.intersection(window.bounds);
        // A positive width and height excludes rectangles that only touch along an edge or at a
        // corner.
        if (!i.isNull() && i.width() > 0 && i.height() > 0) {
            result.push_back(other);
        }
    }
    return result;
}

} // namespace paneprobe::DuplicateDetector
