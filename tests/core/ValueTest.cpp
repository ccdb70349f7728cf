/*
 * Tests Number's integer, double and bool views, and that Value keeps numeric kinds and nested
 * Dictionaries apart.
 */
#include "core/Value.h"

#include <gtest/gtest.h>
#include <limits>

using namespace paneprobe;

TEST(Number, Views) {
    struct Case {
        Number n;
        std::int64_t i;
        double d;
        bool b;
    };
    // The integer view truncates toward zero (7.9 gives 7, -7.9 gives -7) and saturates at the
    // int64 limits for ±1e300; the bool view is true for any non-zero value, even 0.25.
    const Case cases[] = {
        {Number::integer(42), 42, 42.0, true},
        {Number::integer(0), 0, 0.0, false},
        {Number::real(7.9), 7, 7.9, true},
        {Number::real(-7.9), -7, -7.9, true},
        {Number::real(0.25), 0, 0.25, true},
        {Number::boolean(true), 1, 1.0, true},
        {Number::real(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true},
        {Number::real(-1e300), std::numeric_limits<std::int64_t>::min(), -1e300, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.n.integerValue(), c.i);
        EXPECT_DOUBLE_EQ(c.n.doubleValue(), c.d);
        EXPECT_EQ(c.n.boolValue(), c.b);
    }
    // NaN has no integer value and yields 0.
    EXPECT_EQ(Number::real(std::numeric_limits<double>::quiet_NaN()).integerValue(), 0);
}

TEST(Value, KeepsKindsApart) {
    Value a(std::int32_t{5});
    Value b(std::int64_t{5});
    Value c(Number::integer(5));
    // The same 5 held as int32, int64 or Number makes three unequal Values, and get<T> answers
    // only for the exact stored type.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(a.get<std::int32_t>());
    EXPECT_FALSE(a.get<std::int64_t>());
    EXPECT_TRUE(c.number());
    EXPECT_EQ(*Value("text").text(), "text");
}

TEST(Value, NestedDictionaries) {
    Dictionary inner{{"X", Number::real(1)}, {"Y", 2.0}};
    Dictionary outer{{"kCGWindowBounds", inner}, {"name", "n"}};
    Value v(outer);
    ASSERT_TRUE(v.dictionary());
    // find returns a pointer into the dictionary, or nullptr for a missing key.
    const Value* bounds = find(*v.dictionary(), "kCGWindowBounds");
    ASSERT_TRUE(bounds && bounds->dictionary());
    EXPECT_EQ(*bounds->dictionary(), inner);
    EXPECT_EQ(find(outer, "missing"), nullptr);
    EXPECT_EQ(Value(outer), Value(Dictionary(outer)));
}
