#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace paneprobe {

// Points and rectangles in double precision with the window server's
// rectangle rules: a negative size is allowed and standardized on demand,
// and the intersection of disjoint rectangles is the null rectangle.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    // The null rectangle: origin at infinity, zero size.
    static Rect null();
    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;

    // Same rectangle with non-negative width and height.
    Rect standardized() const;
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const;
    double midY() const;
    // Of the standardized rectangle, so never negative (NaN stays NaN).
    double width() const;
    double height() const;

    // Null when either side is null or the two do not meet; rectangles that
    // only touch give a zero-size, non-null result.
    Rect intersection(const Rect& other) const;

    // Equal after standardizing; two null rectangles are equal.
    bool operator==(const Rect& other) const;

    // "X=<x>, Y=<y>" of the standardized origin.
    std::string originText() const;
    // "<w> × <h>" of the standardized size.
    std::string sizeText() const;
    // An integral value as an integer, anything else with one decimal.
    static std::string fmt(double value);
};

// Coding as nested pairs: [[x, y], [width, height]].
void to_json(nlohmann::json& j, const Point& p);
void from_json(const nlohmann::json& j, Point& p);
void to_json(nlohmann::json& j, const Size& s);
void from_json(const nlohmann::json& j, Size& s);
void to_json(nlohmann::json& j, const Rect& r);
void from_json(const nlohmann::json& j, Rect& r);

} // namespace paneprobe
