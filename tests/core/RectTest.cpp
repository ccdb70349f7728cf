/*
 * Tests Rect, a rectangle of origin and size in doubles. Its accessors, equality and texts all
 * work on the standardized form with non-negative size. Further cases fix how intersection treats
 * touching, disjoint, null and NaN inputs, how numbers are formatted to at most one decimal, and
 * the nested-array JSON form.
 */
#include "core/Rect.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace paneprobe;

namespace {
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(Rect, StandardizesNegativeSizes) {
    // Standardizing shifts the origin by the negative size: x becomes 10-10=0 and y becomes
    // 20-5=15, with size 10 by 5. So maxY is 15+5=20 and midY is 17.5.
    Rect r(10, 20, -10, -5);
    EXPECT_EQ(r.standardized(), Rect(0, 15, 10, 5));
    EXPECT_DOUBLE_EQ(r.minX(), 0);
    EXPECT_DOUBLE_EQ(r.maxY(), 20);
    EXPECT_DOUBLE_EQ(r.width(), 10);
    EXPECT_DOUBLE_EQ(r.midY(), 17.5);
}

TEST(Rect, Intersection) {
    struct Case {
        Rect a, b, expected;
    };
    // Rectangles that share only an edge give a zero-width result, not null. Disjoint inputs, a
    // null input, or a NaN coordinate give null.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},   {{0, 0, 10, 10}, {20, 0, 5, 5}, Rect::null()},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}}, // touching edges meet in a line
        {{10, 10, -10, -10}, {0, 0, 5, 5}, {0, 0, 5, 5}}, {Rect::null(), {0, 0, 5, 5}, Rect::null()},
        {{nan_, 0, 5, 5}, {0, 0, 5, 5}, Rect::null()},
    };
    for (const auto& c : cases) {
        Rect i = c.a.intersection(c.b);
        EXPECT_EQ(i, c.expected) << c.a.originText() << " " << c.b.originText();
        EXPECT_EQ(i.isNull(), c.expected.isNull());
    }
}

TEST(Rect, EqualityStandardizesAndRejectsNaN) {
    EXPECT_EQ(Rect(0, 0, 10, 10), Rect(10, 10, -10, -10));
    // A NaN size makes a rectangle unequal even to an identical copy of itself.
    EXPECT_NE(Rect(0, 0, 10, nan_), Rect(0, 0, 10, nan_));
    // An infinite origin with a finite size compares equal to Rect::null().
    EXPECT_EQ(Rect::null(), Rect(inf, inf, 3, 3));
    EXPECT_NE(Rect(0, 0, 1, 1), Rect(0, 0, 1, 2));
}

TEST(Rect, Fmt) {
    struct Case {
        double value;
        const char* text;
    };
    // At most one decimal is kept, a trailing .0 is dropped and negative zero prints as 0. For
    // example, 0.333 gives 0.3 and -0.25 gives -0.2, and 1e15 prints in full instead of in
    // exponent form.
    const Case cases[] = {
        {144.0, "144"},   {-20.0, "-20"},  {-0.0, "0"},
        {12.5, "12.5"},   {0.333, "0.3"},  {nan_, "nan"},
        {600.5, "600.5"}, {-0.25, "-0.2"}, {1e15, "1000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rect::fmt(c.value), c.text) << c.value;
    }
}

TEST(Rect, Texts) {
    EXPECT_EQ(Rect(0, 0, 800, 600.5).sizeText(), "800 \u00D7 600.5");
    EXPECT_EQ(Rect(-144, 25, 10, 10).originText(), "X=-144, Y=25");
    EXPECT_EQ(Rect(10, 0, -4, 3).originText(), "X=6, Y=0");
    EXPECT_EQ(Rect(10, 0, -4, 3).sizeText(), "4 \u00D7 3");
}

TEST(Rect, JsonRoundTrip) {
    Rect r(1.5, -2, 300, 200);
    nlohmann::json j = r;
    // Doubles are written with a decimal point, so -2 appears as -2.0.
    EXPECT_EQ(j.dump(), "[[1.5,-2.0],[300.0,200.0]]");
    EXPECT_EQ(j.get<Rect>(), r);
}
