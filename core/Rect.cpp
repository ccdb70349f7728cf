/*
 * Rectangle geometry in which a null rectangle is marked by an infinite origin coordinate. Every
 * accessor works on a standardized copy, so a negative width or height reads as the same area
 * spanned the other way. Intersection and equality treat the null rectangle apart, the text
 * helpers format coordinates, and JSON uses nested arrays [[x, y], [width, height]].
 */
#include "core/Rect.h"

#include "core/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace paneprobe {

Rect Rect::null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
}

// Either coordinate being +infinity makes a rectangle null, not only the pair that null()
// produces.
bool Rect::isNull() const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return origin.x == inf || origin.y == inf;
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

// Example: origin x 10 with width -4 becomes x 6 with width 4. The null rectangle is returned
// untouched so that its infinite origin is kept.
Rect Rect::standardized() const {
    if (isNull()) {
        return *this;
    }
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const {
    return standardized().origin.x;
}
double Rect::minY() const {
    return standardized().origin.y;
}
double Rect::maxX() const {
    Rect r = standardized();
    return r.origin.x + r.size.width;
}
double Rect::maxY() const {
    Rect r = standardized();
    return r.origin.y + r.size.height;
}
double Rect::midX() const {
    Rect r = standardized();
    return r.origin.x + r.size.width / 2;
}
double Rect::midY() const {
    Rect r = standardized();
    return r.origin.y + r.size.height / 2;
}
double Rect::width() const {
    return standardized().size.width;
}
double Rect::height() const {
    return standardized().size.height;
}

// Edges that only touch give a zero-size rectangle, not null: (0,0,10,10) and (10,0,5,5) give
// (10,0,0,5). This result is empty but not null.
Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) {
        return null();
    }
    Rect a = standardized();
    Rect b = other.standardized();
    double x1 = std::max(a.minX(), b.minX());
    double x2 = std::min(a.maxX(), b.maxX());
    double y1 = std::max(a.minY(), b.minY());
    double y2 = std::min(a.maxY(), b.maxY());
    // Written so that NaN edges give the null rectangle.
    if (!(x1 <= x2) || !(y1 <= y2)) {
        return null();
    }
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

bool Rect::operator==(const Rect& other) const {
    // Any two null rectangles are equal whatever their sizes. Others compare after standardizing,
    // so (10,0,-4,5) equals (6,0,4,5).
    if (isNull() && other.isNull()) {
        return true;
    }
    Rect a = standardized();
    Rect b = other.standardized();
    return a.origin == b.origin && a.size == b.size;
}

std::string Rect::originText() const {
    return "X=" + fmt(minX()) + ", Y=" + fmt(minY());
}

std::string Rect::sizeText() const {
    // Width and height are joined by a multiplication sign, as in "10 × 20".
    return fmt(width()) + " \u00D7 " + fmt(height());
}

std::string Rect::fmt(double value) {
    double rounded = std::round(value); // halves away from zero
    // Whole finite values below 2^63 in magnitude print as integers, so 12.0 gives "12". The bound
    // keeps the cast to long long in range. Other finite values go to fixedPoint with precision 1.
    if (rounded == value && std::isfinite(value) && std::fabs(value) < 9223372036854775808.0) {
        return std::to_string(static_cast<long long>(rounded));
    }
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    return fixedPoint(value, 1);
}

void to_json(nlohmann::json& j, const Point& p) {
    j = nlohmann::json::array({p.x, p.y});
}
void from_json(const nlohmann::json& j, Point& p) {
    p.x = j.at(0).get<double>();
    p.y = j.at(1).get<double>();
}
void to_json(nlohmann::json& j, const Size& s) {
    j = nlohmann::json::array({s.width, s.height});
}
void from_json(const nlohmann::json& j, Size& s) {
    s.width = j.at(0).get<double>();
    s.height = j.at(1).get<double>();
}
// The origin and size nest through their own to_json, giving [[x, y], [width, height]].
void to_json(nlohmann::json& j, const Rect& r) {
    j = nlohmann::json::array({r.origin, r.size});
}
void from_json(const nlohmann::json& j, Rect& r) {
    r.origin = j.at(0).get<Point>();
    r.size = j.at(1).get<Size>();
}

} // namespace paneprobe
