#include "core/FixedPoint.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace paneprobe;

TEST(FixedPoint, FormatsWithTheDecimalsAsked) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.5, 2, "0.50"},   {1, 1, "1.0"},
        {-0.25, 1, "-0.2"},                                        // ties go to the even digit
        {0.375, 2, "0.38"}, {0.1, 20, "0.10000000000000000555"},   // the binary value, not a guess
        {2.5, 0, "2"},      {1e21, 1, "1000000000000000000000.0"}, // never in exponent form
        {-0.0, 2, "-0.00"}, {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {inf, 1, "inf"},    {-inf, 2, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixedPoint(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
    }
}

TEST(FixedPoint, HoldsTheLargestDoubles) {
    const std::string largest = fixedPoint(std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(largest.size(), 309u + 3u);
    EXPECT_EQ(largest.substr(0, 6), "179769");
    EXPECT_EQ(largest.substr(largest.size() - 3), ".00");
    EXPECT_EQ(fixedPoint(-std::numeric_limits<double>::max(), 0).size(), 310u);
    // Past the buffer the text is empty rather than cut.
    EXPECT_EQ(fixedPoint(std::numeric_limits<double>::max(), 200), "");
}
