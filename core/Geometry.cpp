/*
 * Holds display records with their JSON form, plus rectangle and display arithmetic in global
 * top-left points, and the flip between top-left and bottom-left spaces. Display selection goes
 * first by largest overlap with a rectangle and falls back to the display nearest the rectangle's
 * centre. Areas come from standardized edges, so negative widths and heights measure as their
 * flipped equivalents. The coordinate converter relies only on the main display's height and maps
 * in both directions with one formula.
 */
#include "core/Geometry.h"

#include "core/JsonNumbers.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace paneprobe {

bool DisplayInfo::operator==(const DisplayInfo& o) const {
    // Names are compared with textEqual rather than byte equality.
    return id == o.id && textEqual(name, o.name) && frame == o.frame && scale == o.scale &&
           isPrimary == o.isPrimary;
}

void to_json(nlohmann::json& j, const DisplayInfo& d) {
    j = nlohmann::json{
        {"id", d.id}, {"name", d.name}, {"frame", d.frame}, {"scale", d.scale}, {"isPrimary", d.isPrimary}};
}

void from_json(const nlohmann::json& j, DisplayInfo& d) {
    // Reading into a fresh value and moving it in at the end leaves `d` untouched when any member
    // is missing or of the wrong type.
    DisplayInfo r;
    r.id = checkedJsonInteger<std::uint32_t>(j.at("id"));
    r.name = j.at("name").get<std::string>();
    r.frame = j.at("frame").get<Rect>();
    r.scale = j.at("scale").get<double>();
    r.isPrimary = j.at("isPrimary").get<bool>();
    d = std::move(r);
}

namespace Geometry {

namespace {

double areaOf(const Rect& r) {
    return r.width() * r.height();
}

// The edges of a standardized rectangle, computed once; the ranker asks for
// them many times per pointer move.
struct Edges {
    double minX, minY, maxX, maxY;
    bool null;

    explicit Edges(const Rect& r) {
        Rect s = r.standardized();
        minX = s.origin.x;
        minY = s.origin.y;
        maxX = s.origin.x + s.size.width;
        maxY = s.origin.y + s.size.height;
        // Nullness is taken from the rectangle as given, not from its standardized copy.
        null = r.isNull();
    }
};

// Area of the intersection as Rect::intersection gives it; absent when the
// intersection is null.
std::optional<double> overlapArea(const Edges& a, const Edges& b) {
    if (a.null || b.null) {
        return std::nullopt;
    }
    double x1 = std::max(a.minX, b.minX);
    double x2 = std::min(a.maxX, b.maxX);
    double y1 = std::max(a.minY, b.minY);
    double y2 = std::min(a.maxY, b.maxY);
    // Edges that only touch pass this test and give area 0, which the caller then skips as no
    // overlap.
    if (!(x1 <= x2) || !(y1 <= y2)) {
        return std::nullopt;
    }
    return (x2 - x1) * (y2 - y1);
}

} // namespace

bool contains(const Rect& rect, const Point& point) {
    double x = rect.origin.x;
    double y = rect.origin.y;
    double w = rect.size.width;
    double h = rect.size.height;
    // Negative sizes are flipped first: origin x 10 with width -4 covers x from 6 up to but not
    // including 10.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (!(w > 0) || !(h > 0)) {
        return false;
    }
    return x <= point.x && point.x < x + w && y <= point.y && point.y < y + h;
}

std::optional<std::size_t> displayIndexFor(const Rect& rect, const std::vector<DisplayInfo>& displays) {
    if (displays.empty()) {
        return std::nullopt;
    }
    const Edges r(rect);
    std::optional<std::size_t> best;
    double bestArea = 0;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        auto area = overlapArea(Edges(displays[i].frame), r);
        // The strict comparison keeps the earlier display when two overlaps are equal, and area 0
        // never becomes a match.
        if (area && *area > 0 && *area > bestArea) {
            bestArea = *area;
            best = i;
        }
    }
    if (best) {
        return best;
    }
    double cx = rect.midX();
    double cy = rect.midY();
    auto distance = [&](const DisplayInfo& d) {
        const Edges f(d.frame);
        // The distance is 0 when the centre lies inside the frame; a centre at x 100 left of a
        // frame starting at x 200 gives dx 100.
        double dx = std::max({0.0, f.minX - cx, cx - f.maxX});
        double dy = std::max({0.0, f.minY - cy, cy - f.maxY});
        return std::sqrt(dx * dx + dy * dy);
    };
    std::size_t nearest = 0;
    double nearestDistance = distance(displays[0]);
    for (std::size_t i = 1; i < displays.size(); ++i) {
        double dist = distance(displays[i]);
        // Strict less-than again keeps the earlier display on equal distances.
        if (dist < nearestDistance) {
            nearestDistance = dist;
            nearest = i;
        }
    }
    return nearest;
}

std::optional<DisplayInfo> displayFor(const Rect& rect, const std::vector<DisplayInfo>& displays) {
    if (auto i = displayIndexFor(rect, displays)) {
        return displays[*i];
    }
    return std::nullopt;
}

std::optional<DisplayInfo> displayAt(const Point& point, const std::vector<DisplayInfo>& displays) {
    for (const DisplayInfo& d : displays) {
        if (contains(d.frame, point)) {
            return d;
        }
    }
    return std::nullopt;
}

double coverage(const Rect& a, const Rect& b) {
    double areaA = areaOf(a);
    // A rectangle with no positive area is covered by nothing, which also avoids dividing by zero.
    if (!(areaA > 0)) {
        return 0;
    }
    Rect i = a.intersection(b);
    if (i.isNull()) {
        return 0;
    }
    // For a 10 by 10 rectangle with half its area under b, the result is 50 / 100 = 0.5.
    return areaOf(i) / areaA;
}

bool extendsBeyondDisplays(const Rect& rect, const std::vector<DisplayInfo>& displays) {
    if (displays.empty() || !(rect.width() > 0) || !(rect.height() > 0)) {
        return false;
    }
    double covered = 0;
    for (const DisplayInfo& d : displays) {
        Rect i = d.frame.intersection(rect);
        if (!i.isNull()) {
            covered += areaOf(i);
        }
    }
    // Areas are summed per display, so regions where displays overlap count twice; the half-point
    // slack means a 100 by 100 rectangle with 9999.6 covered does not extend beyond.
    return covered < areaOf(rect) - 0.5;
}

} // namespace Geometry

Point CoordinateConverter::cocoaPointFromQuartz(const Point& p) const {
    return {p.x, primaryHeight - p.y};
}

Point CoordinateConverter::quartzPointFromCocoa(const Point& p) const {
    return {p.x, primaryHeight - p.y};
}

Rect CoordinateConverter::cocoaRectFromQuartz(const Rect& r) const {
    Rect s = r.standardized();
    // Taking maxY makes the old bottom edge the new origin: with primaryHeight 900, y 100 and
    // height 50 become y 750, and converting again gives back 100.
    return Rect(s.minX(), primaryHeight - s.maxY(), s.width(), s.height());
}

Rect CoordinateConverter::quartzRectFromCocoa(const Rect& r) const {
    // The same flip maps back, since applying it twice restores the rectangle.
    return cocoaRectFromQuartz(r);
}

} // namespace paneprobe
