/*
 * Checks the rectangle and display arithmetic of Geometry, the flip between top-left and
 * bottom-left coordinates in CoordinateConverter, and the equality and JSON form of DisplayInfo.
 * The shared twoDisplays layout leaves a strip 56 points tall (1080 - 1024) under display 2 that
 * lies off every display, and several cases rely on it. Displays are built by one helper with
 * scale 2, so only id, frame and primacy vary between them.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;

namespace {

DisplayInfo display(std::uint32_t id, Rect frame, bool primary = false) {
    return DisplayInfo{
        .id = id, .name = "Display " + std::to_string(id), .frame = frame, .scale = 2, .isPrimary = primary};
}

// A 1920 × 1080 main display with a 1280 × 1024 display to its right.
const std::vector<DisplayInfo> twoDisplays{display(1, Rect(0, 0, 1920, 1080), true),
                                           display(2, Rect(1920, 0, 1280, 1024))};

// Reduces a found display to its id, with nullopt for none, so expectations can be written as
// plain numbers.
std::optional<std::uint32_t> idOf(const std::optional<DisplayInfo>& d) {
    return d ? std::optional<std::uint32_t>(d->id) : std::nullopt;
}

} // namespace

TEST(Geometry, ContainsIsHalfOpen) {
    struct Case {
        Rect rect;
        Point point;
        bool expected;
    };
    // Containment includes the origin edges and excludes the far edges, so a 10-wide rectangle
    // holds 9.99 but not 10. A negative size is standardized first, which makes (10, 10, -10, -10)
    // span 0 to 10 and leave out its own written origin. Empty and null rectangles contain
    // nothing.
    const Case cases[] = {
        {Rect(0, 0, 10, 10), {0, 0}, true},        {Rect(0, 0, 10, 10), {9.99, 9.99}, true},
        {Rect(0, 0, 10, 10), {10, 5}, false},      {Rect(0, 0, 10, 10), {5, 10}, false},
        {Rect(0, 0, 10, 10), {-0.01, 5}, false},   {Rect(0, 0, 0, 10), {0, 5}, false},
        {Rect(0, 0, 10, 0), {5, 0}, false},        {Rect(10, 0, -10, 10), {0, 0}, true},
        {Rect(10, 10, -10, -10), {10, 10}, false}, {Rect::null(), {0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Geometry::contains(c.rect, c.point), c.expected)
            << c.rect.originText() << " " << c.rect.sizeText() << " at " << c.point.x << "," << c.point.y;
    }
}

TEST(Geometry, DisplayForRectangle) {
    struct Case {
        const char* name;
        Rect rect;
        std::vector<DisplayInfo> displays;
        std::optional<std::uint32_t> expected;
    };
    const std::vector<DisplayInfo> sideBySide{display(1, Rect(0, 0, 100, 100)),
                                              display(2, Rect(100, 0, 100, 100))};
    // The display with the larger overlap area wins: (1800, 0, 200, 100) lies 120 points across on
    // display 1 and 80 on display 2. With no overlap, displays are ranked by distance from the
    // rectangle's centre. On the shared edge at x = 1920 both distances are 0, and the tie keeps
    // the earlier display.
    const Case cases[] = {
        {"inside the second", Rect(2000, 100, 300, 200), twoDisplays, 2},
        {"straddling, more on the first", Rect(1800, 0, 200, 100), twoDisplays, 1},
        {"straddling, more on the second", Rect(1900, 0, 200, 100), twoDisplays, 2},
        {"equal overlaps keep the earlier display", Rect(50, 0, 100, 50), sideBySide, 1},
        {"off every display: nearest centre", Rect(3300, 500, 100, 100), twoDisplays, 2},
        {"off every display, left: nearest centre", Rect(-500, 2000, 100, 100), twoDisplays, 1},
        {"zero size inside the second falls back to distance 0", Rect(2500, 500, 0, 0), twoDisplays, 2},
        {"zero size on the shared edge keeps the earlier display", Rect(1920, 500, 0, 0), twoDisplays, 1},
        {"negative size is standardized", Rect(2300, 300, -300, -200), twoDisplays, 2},
        {"no displays", Rect(0, 0, 10, 10), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idOf(Geometry::displayFor(c.rect, c.displays)), c.expected) << c.name;
    }
}

TEST(Geometry, DisplayAtPoint) {
    // Display 9 has zero width, so it contains no point, and (0, 0) still resolves to display 1
    // even though display 9 comes first. The point (2000, 1050) lies below display 2, which ends
    // at 1024.
    const std::vector<DisplayInfo> withEmpty{display(9, Rect(0, 0, 0, 1080)), twoDisplays[0], twoDisplays[1]};
    struct Case {
        Point point;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {{0, 0}, 1},
        {{1919.5, 1079.5}, 1},
        {{1920, 0}, 2},
        {{2000, 1050}, std::nullopt},
        {{-1, 5}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idOf(Geometry::displayAt(c.point, withEmpty)), c.expected) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(Geometry::displayAt({0, 0}, {}));
}

TEST(Geometry, Coverage) {
    struct Case {
        const char* name;
        Rect a, b;
        double expected;
    };
    // Coverage is the share of a's area that lies inside b. In the first case 100 of 200 points
    // across gives 0.5, and the standardized (0, 0, 20, 20) has 200 of its 400 square points in
    // (0, 0, 10, 20). Zero area yields 0.
    const Case cases[] = {
        {"half inside", Rect(1820, 0, 200, 100), Rect(0, 0, 1920, 1080), 0.5},
        {"wholly inside", Rect(10, 10, 20, 20), Rect(0, 0, 100, 100), 1},
        {"zero area", Rect(10, 10, 0, 20), Rect(0, 0, 100, 100), 0},
        {"disjoint", Rect(0, 0, 10, 10), Rect(20, 20, 10, 10), 0},
        {"touching edges", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), 0},
        {"negative size standardized", Rect(20, 20, -20, -20), Rect(0, 0, 10, 20), 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Geometry::coverage(c.a, c.b), c.expected) << c.name;
    }
}

TEST(Geometry, ExtendsBeyondDisplays) {
    const std::vector<DisplayInfo> mirrored{display(1, Rect(0, 0, 100, 100)),
                                            display(2, Rect(0, 0, 100, 100))};
    struct Case {
        const char* name;
        Rect rect;
        std::vector<DisplayInfo> displays;
        bool expected;
    };
    // The area left outside the displays is judged with a tolerance: 1921 × 1 leaves 1 square
    // point out and counts, while 1920.25 × 1 leaves 0.25 out and does not. Overlaps are summed
    // per display, so on the mirrored pair the 5000 square points on each add up to the full 10000
    // and nothing seems to stick out. With no displays, or with zero area, the answer is false.
    const Case cases[] = {
        {"wholly inside one display", Rect(100, 100, 800, 600), twoDisplays, false},
        {"across both displays", Rect(1800, 100, 400, 400), twoDisplays, false},
        {"sticks out by one square point", Rect(0, 0, 1921, 1), {twoDisplays[0]}, true},
        {"shifted by one point", Rect(1, 1, 1920, 1080), {twoDisplays[0]}, true},
        {"sticks out by a quarter square point (tolerance)", Rect(0, 0, 1920.25, 1), {twoDisplays[0]}, false},
        {"below the second display", Rect(2000, 1000, 100, 100), twoDisplays, true},
        {"off every display", Rect(-300, -300, 100, 100), twoDisplays, true},
        {"overlapping displays count twice", Rect(50, 0, 100, 100), mirrored, false},
        {"no displays", Rect(0, 0, 10, 10), {}, false},
        {"zero width", Rect(-300, 0, 0, 10), twoDisplays, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Geometry::extendsBeyondDisplays(c.rect, c.displays), c.expected) << c.name;
    }
}

TEST(CoordinateConverter, MirrorsAroundThePrimaryHeight) {
    const CoordinateConverter converter{.primaryHeight = 1080};
    // The y axis is mirrored as primaryHeight minus y minus height: 1080 - 50 - 200 = 830, and for
    // the display above, 1080 + 1024 - 1024 = 1080.
    EXPECT_EQ(converter.cocoaRectFromQuartz(Rect(100, 50, 300, 200)), Rect(100, 830, 300, 200));
    EXPECT_EQ(converter.quartzRectFromCocoa(Rect(100, 830, 300, 200)), Rect(100, 50, 300, 200));
    // A negative size is standardized first.
    Rect flipped = converter.cocoaRectFromQuartz(Rect(400, 250, -300, -200));
    EXPECT_EQ(flipped.origin, (Point{100, 830}));
    EXPECT_EQ(flipped.size, (Size{300, 200}));
    // A display above the main one has negative y in the top-left space.
    EXPECT_EQ(converter.cocoaRectFromQuartz(Rect(0, -1024, 1280, 1024)), Rect(0, 1080, 1280, 1024));

    // Points have no height, so y maps to 1080 - y and the conversion is its own inverse, as the
    // round trip through (-5, 2000) shows.
    EXPECT_EQ(converter.cocoaPointFromQuartz({10, 0}), (Point{10, 1080}));
    EXPECT_EQ(converter.quartzPointFromCocoa({10, 1080}), (Point{10, 0}));
    EXPECT_EQ(converter.quartzPointFromCocoa(converter.cocoaPointFromQuartz({-5, 2000})), (Point{-5, 2000}));
    EXPECT_EQ(converter, CoordinateConverter{1080});
    EXPECT_NE(converter, CoordinateConverter{1024});
}

TEST(DisplayInfo, EqualityAndCoding) {
    DisplayInfo d = twoDisplays[1];
    DisplayInfo flipped = d;
    flipped.frame = Rect(3200, 1024, -1280, -1024);
    // Equality standardizes frames, compares names after Unicode normalization and compares scale.
    EXPECT_EQ(d, flipped);
    DisplayInfo decomposedName = d;
    decomposedName.name = "E\u0301cran";
    DisplayInfo composedName = d;
    composedName.name = "\u00C9cran";
    EXPECT_EQ(decomposedName, composedName);
    DisplayInfo otherScale = d;
    otherScale.scale = 1;
    EXPECT_NE(d, otherScale);

    nlohmann::json j = d;
    // Keys come out in alphabetical order, and the frame is written as an origin pair followed by
    // a size pair. Dropping a required field such as scale makes decoding throw.
    EXPECT_EQ(j.dump(), "{\"frame\":[[1920.0,0.0],[1280.0,1024.0]],\"id\":2,\"isPrimary\":false,\"name\":"
                        "\"Display 2\",\"scale\":2.0}");
    EXPECT_EQ(j.get<DisplayInfo>(), d);
    j.erase("scale");
    EXPECT_THROW(j.get<DisplayInfo>(), nlohmann::json::exception);
}
