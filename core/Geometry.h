#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// One display of the window server; frame in points, global top-left space.
struct DisplayInfo {
    std::uint32_t id = 0;
    std::string name;
    Rect frame;
    double scale = 1.0;
    bool isPrimary = false;

    // Memberwise; the name up to canonical equivalence, the frame by
    // rectangle equality.
    bool operator==(const DisplayInfo& other) const;
};

void to_json(nlohmann::json& j, const DisplayInfo& display);
void from_json(const nlohmann::json& j, DisplayInfo& display);

// Rectangle and display arithmetic. Widths, heights and areas are those of
// standardized rectangles.
namespace Geometry {

// Half-open: left and top edges inside, right and bottom edges outside; a
// rectangle without positive width and height contains nothing.
bool contains(const Rect& rect, const Point& point);

// The display the rectangle overlaps most (earlier display on ties); when it
// overlaps none with positive area, the display nearest to its centre.
// Absent only for an empty list.
std::optional<DisplayInfo> displayFor(const Rect& rect, const std::vector<DisplayInfo>& displays);
// Index form of displayFor, for callers that only read the display.
std::optional<std::size_t> displayIndexFor(const Rect& rect, const std::vector<DisplayInfo>& displays);

// The first display containing the point by the rule of contains.
std::optional<DisplayInfo> displayAt(const Point& point, const std::vector<DisplayInfo>& displays);

// Share of a's area that b covers, 0 to 1.
double coverage(const Rect& a, const Rect& b);

// True when the displays together cover less of the rectangle than its area
// (less half a square point). Overlapping displays each count.
bool extendsBeyondDisplays(const Rect& rect, const std::vector<DisplayInfo>& displays);

} // namespace Geometry

// Converts between the global top-left space (Quartz) and the bottom-left
// desktop space (Cocoa); the mapping is its own inverse.
struct CoordinateConverter {
    // Height in points of the main display.
    double primaryHeight = 0;

    Point cocoaPointFromQuartz(const Point& p) const;
    Point quartzPointFromCocoa(const Point& p) const;
    Rect cocoaRectFromQuartz(const Rect& r) const;
    Rect quartzRectFromCocoa(const Rect& r) const;

    bool operator==(const CoordinateConverter&) const = default;
};

} // namespace paneprobe
