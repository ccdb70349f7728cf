#pragma once

#include "core/Geometry.h"
#include "core/WindowClassifier.h"
#include "core/WindowInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// One row of the window browsers: a window with its owner and classification.
struct WindowRow {
    WindowInfo window;
    // The owner's name for display.
    std::string appName;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;
    WindowTraits traits;
    WindowCategory category = WindowCategory::regular;
    // Size of the window's identical-bounds group; 1 when it has no twin.
    std::int64_t duplicateCount = 1;
    // Other visible windows whose bounds overlap this one with positive area.
    std::int64_t overlapCount = 0;
    // When the owner started (microseconds since 1970): with the pid, it
    // tells one owner from the next.
    std::optional<std::uint64_t> ownerStartMicros;

    std::uint32_t id() const { return window.id; }

    // Memberwise; canonically equivalent texts are equal.
    bool operator==(const WindowRow& other) const;
};

namespace WindowRowBuilder {

// What the owner directory knows about one process.
struct OwnerInfo {
    std::string name;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;
    OwnerTraits traits;
    std::optional<std::uint64_t> startMicros;
};

// One row per window, in input order (front to back as parsed). A pid missing
// from `owners` has neither owner trait, no bundle identifier and no path.
std::vector<WindowRow> rows(const std::vector<WindowInfo>& windows,
                            const std::unordered_map<std::int32_t, OwnerInfo>& owners,
                            const std::vector<DisplayInfo>& displays);

} // namespace WindowRowBuilder

} // namespace paneprobe

template <> struct std::hash<paneprobe::WindowRow> {
    std::size_t operator()(const paneprobe::WindowRow& row) const noexcept;
};
