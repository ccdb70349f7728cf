#include "core/WindowRowBuilder.h"

#include "core/DuplicateDetector.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <functional>

namespace paneprobe {

bool WindowRow::operator==(const WindowRow& other) const {
    return window == other.window && textEqual(appName, other.appName) &&
           optionalTextEqual(bundleIdentifier, other.bundleIdentifier) &&
           optionalTextEqual(executablePath, other.executablePath) && traits == other.traits &&
           category == other.category && duplicateCount == other.duplicateCount &&
           overlapCount == other.overlapCount;
}

namespace WindowRowBuilder {

namespace {

// Windows below this layer sit on the desktop and never count as overlapping.
constexpr std::int64_t lowestVisibleLayer = -2147483602;

// A visible window reduced to what the overlap test reads.
struct Edges {
    std::uint32_t id;
    double minX;
    double minY;
    double maxX;
    double maxY;
};

Edges edges(const WindowInfo& window) {
    Rect r = window.bounds.standardized();
    return Edges{window.id, r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height};
}

// The intersection has width > 0 and height > 0; written so that NaN edges
// never overlap, as with Rect::intersection.
bool overlaps(const Edges& a, const Edges& b) {
    double width = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX);
    double height = std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY);
    return width > 0 && height > 0;
}

std::int64_t overlapCount(const Edges& window, const std::vector<Edges>& visible) {
    std::int64_t count = 0;
    for (const Edges& other : visible) {
        if (other.id != window.id && overlaps(window, other)) {
            ++count;
        }
    }
    return count;
}

} // namespace

std::vector<WindowRow> rows(const std::vector<WindowInfo>& windows,
                            const std::unordered_map<std::int32_t, OwnerInfo>& owners,
                            const std::vector<DisplayInfo>& displays) {
    if (windows.empty()) {
        return {};
    }
    const auto duplicates = DuplicateDetector::duplicateCounts(windows);

    std::vector<Edges> visible;
    visible.reserve(windows.size());
    for (const WindowInfo& w : windows) {
        if (w.isOnScreen && w.area() > 0 && w.layer >= lowestVisibleLayer) {
            visible.push_back(edges(w));
        }
    }

    std::vector<WindowRow> result;
    result.reserve(windows.size());
    for (const WindowInfo& w : windows) {
        auto owner = owners.find(w.ownerPID);
        const OwnerInfo* info = owner == owners.end() ? nullptr : &owner->second;

        WindowRow row;
        row.window = w;
        row.traits = WindowClassifier::traits(w, info ? info->traits : OwnerTraits{}, displays);
        row.category = WindowClassifier::category(row.traits, w.layer);
        if (w.isOnScreen && !row.traits.contains(WindowTraits::desktop)) {
            row.overlapCount = overlapCount(edges(w), visible);
        }
        if (info) {
            row.appName = info->name;
            row.bundleIdentifier = info->bundleIdentifier;
            row.executablePath = info->executablePath;
        } else if (w.ownerName) {
            row.appName = *w.ownerName;
        } else {
            row.appName = "PID " + std::to_string(w.ownerPID);
        }
        auto duplicate = duplicates.find(w.id);
        row.duplicateCount = duplicate == duplicates.end() ? 1 : duplicate->second;
        result.push_back(std::move(row));
    }
    return result;
}

} // namespace WindowRowBuilder

} // namespace paneprobe

std::size_t std::hash<paneprobe::WindowRow>::operator()(const paneprobe::WindowRow& row) const noexcept {
    using namespace paneprobe;
    auto optionalText = [](const std::optional<std::string>& text) {
        return text ? textHash(*text) * 31 + 1 : 0;
    };
    std::size_t seed = std::hash<WindowInfo>{}(row.window);
    hashCombine(seed, textHash(row.appName));
    hashCombine(seed, optionalText(row.bundleIdentifier));
    hashCombine(seed, optionalText(row.executablePath));
    hashCombine(seed, std::hash<WindowTraits>{}(row.traits));
    hashCombine(seed, std::hash<WindowCategory>{}(row.category));
    hashCombine(seed, std::hash<std::int64_t>{}(row.duplicateCount));
    hashCombine(seed, std::hash<std::int64_t>{}(row.overlapCount));
    return seed;
}
