/*
 * Checks how window-list entries become WindowInfo values, and how WindowInfo compares, hashes,
 * trims its title, measures its area and codes to and from JSON. The reader tests pass single
 * Values to intValue, doubleValue, boolValue and rect to fix which value kinds each one accepts. A
 * boxed Number is read by every reader. Native kinds are read only by the reader of their own
 * family. The parse tests start from minimalEntry and use with and without to change, add or
 * remove one key, so each case is one field away from an entry that survives. The coding tests
 * round-trip sampleWindow and then break one JSON key at a time.
 */
#include "core/WindowInfoParser.h"
#include "core/WindowInfo.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace paneprobe;
namespace Key = WindowInfoParser::Key;

namespace {

// NaN and infinity check that rect refuses non-finite coordinates and that area and equality
// handle NaN as the cases below expect.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Values are taken as Value so one call can mix boxed numbers, native doubles, integer kinds or
// text, which lets the rect cases see which kinds are accepted.
Dictionary boundsDictionary(Value x, Value y, Value width, Value height) {
    return Dictionary{
        {"X", std::move(x)}, {"Y", std::move(y)}, {"Width", std::move(width)}, {"Height", std::move(height)}};
}

// The smallest entry that survives: number, pid and bounds.
Dictionary minimalEntry() {
    // Keys are spelled through WindowInfoParser::Key, so these entries use the same key constants
    // the parser reads.
    return Dictionary{
        {std::string(Key::number), Number::integer(42)},
        {std::string(Key::ownerPID), Number::integer(500)},
        {std::string(Key::bounds),
         boundsDictionary(Number::real(10), Number::real(20), Number::real(300), Number::real(200))},
    };
}

// The entry is taken by value and returned changed, so each call starts from a fresh
// minimalEntry() and never alters a shared one; insert_or_assign also replaces a key that is
// already set, such as number.
Dictionary with(Dictionary entry, std::string_view key, Value value) {
    entry.insert_or_assign(std::string(key), std::move(value));
    return entry;
}

// Returns a copy without the key, so a test can check that a required or optional field is absent
// rather than present with a bad value.
Dictionary without(Dictionary entry, std::string_view key) {
    entry.erase(std::string(key));
    return entry;
}

WindowInfo sampleWindow() {
    return WindowInfo{.id = 7,
                      .ownerPID = 321,
                      .ownerName = "Editor",
                      .title = "Notes",
                      .bounds = Rect(1.5, -20, 800, 600),
                      .layer = 3,
                      .alpha = 0.5,
                      .isOnScreen = true,
                      .memoryUsage = 4096,
                      .sharingState = 1,
                      .storeType = 2,
                      .backingInVideoMemory = true,
                      .stackIndex = 4};
}

} // namespace

// Boxed numbers of any kind convert, and fractions truncate towards zero (7.9 gives 7, -7.9 gives
// -7). Native integer kinds widen to int64: int32 is sign-extended and uint32 is zero-extended, so
// 0xFFFFFFFF reads as 4294967295, not -1. Native double, float, Boolean, text and containers give
// nullopt.
TEST(WindowInfoParserReaders, IntValue) {
    struct Case {
        const char* name;
        std::optional<Value> value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"boxed integer", Value(Number::integer(5)), 5},
        {"boxed fraction truncates", Value(Number::real(7.9)), 7},
        {"boxed negative fraction truncates towards zero", Value(Number::real(-7.9)), -7},
        {"boxed Boolean", Value(Number::boolean(true)), 1},
        {"native int64", Value(std::int64_t{-(std::int64_t{1} << 40)}), -(std::int64_t{1} << 40)},
        {"int32 sign-extends", Value(std::int32_t{-5}), -5},
        {"uint32 zero-extends", Value(std::uint32_t{0xFFFFFFFF}), 4294967295},
        {"native double", Value(7.0), std::nullopt},
        {"native float", Value(7.0f), std::nullopt},
        {"native Boolean", Value(true), std::nullopt},
        {"text", Value("5"), std::nullopt},
        {"dictionary", Value(Dictionary{}), std::nullopt},
        {"array", Value(Array{Value(Number::integer(1))}), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A missing value is passed as nullptr, so every reader must take a null pointer and
        // return nullopt.
        EXPECT_EQ(WindowInfoParser::intValue(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
}

// This is the reverse of intValue for native kinds. Native double and float are read, and a float
// widens exactly. Native integer kinds and native Booleans are refused, even though intValue
// accepts the integers.
TEST(WindowInfoParserReaders, DoubleValue) {
    struct Case {
        const char* name;
        std::optional<Value> value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"boxed integer", Value(Number::integer(3)), 3.0},
        {"boxed double", Value(Number::real(2.5)), 2.5},
        {"boxed Boolean", Value(Number::boolean(true)), 1.0},
        {"native double", Value(-0.75), -0.75},
        {"float widens", Value(0.5f), 0.5},
        {"native int64", Value(std::int64_t{3}), std::nullopt},
        {"int32", Value(std::int32_t{3}), std::nullopt},
        {"uint32", Value(std::uint32_t{3}), std::nullopt},
        {"native Boolean", Value(false), std::nullopt},
        {"text", Value("0.5"), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowInfoParser::doubleValue(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
    // EXPECT_EQ can't check NaN because NaN never equals itself. This case is checked apart: a
    // boxed NaN must come back as a present value that is NaN, not as nullopt.
    Value boxedNaN(Number::real(nan_));
    auto read = WindowInfoParser::doubleValue(&boxedNaN);
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::isnan(*read));
}

// A boxed number reads as true when it is non-zero, so 2 and 0.5 are true and 0 is false. Among
// native kinds only a Boolean is accepted; a native 1 as int64, int32 or double gives nullopt.
TEST(WindowInfoParserReaders, BoolValue) {
    struct Case {
        const char* name;
        std::optional<Value> value;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"boxed zero", Value(Number::integer(0)), false},
        {"boxed non-zero integer", Value(Number::integer(2)), true},
        {"boxed fraction", Value(Number::real(0.5)), true},
        {"boxed Boolean", Value(Number::boolean(false)), false},
        {"native Boolean", Value(true), true},
        {"native int64", Value(std::int64_t{1}), std::nullopt},
        {"int32", Value(std::int32_t{1}), std::nullopt},
        {"native double", Value(1.0), std::nullopt},
        {"text", Value("true"), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowInfoParser::boolValue(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
}

// Each of X, Y, Width and Height must pass the double rules above, so integer kinds and text fail
// the whole rect. A missing key or a non-dictionary also fails. The result survives only when all
// four are finite and neither size is negative. A size of -0.0 passes because -0.0 < 0 is false.
TEST(WindowInfoParserReaders, Rect) {
    struct Case {
        const char* name;
        Value value;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"boxed numbers",
         boundsDictionary(Number::real(10), Number::real(20), Number::real(30), Number::integer(40)),
         Rect(10, 20, 30, 40)},
        {"native doubles and floats", boundsDictionary(-5.5, 0.0, 1.5f, 2.0), Rect(-5.5, 0, 1.5, 2)},
        {"zero width", boundsDictionary(0.0, 0.0, 0.0, 10.0), Rect(0, 0, 0, 10)},
        {"negative zero width passes", boundsDictionary(0.0, 0.0, -0.0, 10.0), Rect(0, 0, 0, 10)},
        {"negative width", boundsDictionary(0.0, 0.0, -1.0, 10.0), std::nullopt},
        {"negative height", boundsDictionary(0.0, 0.0, 1.0, -0.5), std::nullopt},
        {"infinite X", boundsDictionary(inf, 0.0, 1.0, 1.0), std::nullopt},
        {"NaN X", boundsDictionary(nan_, 0.0, 1.0, 1.0), std::nullopt},
        {"negative infinite Y", boundsDictionary(0.0, -inf, 1.0, 1.0), std::nullopt},
        {"infinite width", boundsDictionary(0.0, 0.0, inf, 1.0), std::nullopt},
        {"NaN height", boundsDictionary(0.0, 0.0, 1.0, nan_), std::nullopt},
        {"integer kinds are not doubles", boundsDictionary(std::int64_t{0}, 0.0, 1.0, 1.0), std::nullopt},
        {"text value", boundsDictionary(0.0, "0", 1.0, 1.0), std::nullopt},
        {"missing height", Dictionary{{"X", 0.0}, {"Y", 0.0}, {"Width", 1.0}}, std::nullopt},
        {"not a dictionary", Value(Array{Value(0.0), Value(0.0), Value(1.0), Value(1.0)}), std::nullopt},
        {"text", Value("{{0, 0}, {1, 1}}"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = WindowInfoParser::rect(&c.value);
        // Presence is compared first so that a case expected to fail still reports its name.
        // Values are then compared field by field only when both sides exist.
        EXPECT_EQ(r.has_value(), c.expected.has_value()) << c.name;
        if (r && c.expected) {
            EXPECT_EQ(r->origin, c.expected->origin) << c.name;
            EXPECT_EQ(r->size, c.expected->size) << c.name;
        }
    }
    // A null pointer gives nullopt, just as a missing bounds key does.
    EXPECT_FALSE(WindowInfoParser::rect(nullptr));
}

// Each optional key arrives as a different value kind to exercise its reader. memoryUsage of 2^33
// needs the full int64 range. sharingState comes as int32 and storeType as uint32. A native false
// for the video-memory flag must be kept as false, not dropped. stackIndex is 9 because it comes
// from parse's second argument, not from the entry.
TEST(WindowInfoParser, ParsesEveryField) {
    Dictionary entry = minimalEntry();
    entry.insert_or_assign(std::string(Key::ownerName), "Editor");
    entry.insert_or_assign(std::string(Key::name), "Notes");
    entry.insert_or_assign(std::string(Key::layer), Number::integer(25));
    entry.insert_or_assign(std::string(Key::alpha), Number::real(0.5));
    entry.insert_or_assign(std::string(Key::isOnscreen), Number::boolean(true));
    entry.insert_or_assign(std::string(Key::memoryUsage), std::int64_t{1} << 33);
    entry.insert_or_assign(std::string(Key::sharingState), std::int32_t{1});
    entry.insert_or_assign(std::string(Key::storeType), std::uint32_t{2});
    entry.insert_or_assign(std::string(Key::backingVideoMemory), false);
    auto w = WindowInfoParser::parse(entry, 9);
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, (WindowInfo{.id = 42,
                              .ownerPID = 500,
                              .ownerName = "Editor",
                              .title = "Notes",
                              .bounds = Rect(10, 20, 300, 200),
                              .layer = 25,
                              .alpha = 0.5,
                              .isOnScreen = true,
                              .memoryUsage = std::int64_t{1} << 33,
                              .sharingState = 1,
                              .storeType = 2,
                              .backingInVideoMemory = false,
                              .stackIndex = 9}));
}

// A missing or ill-typed optional field falls back to a default and never drops the entry. Text
// fields and optional numbers become absent, layer becomes 0, alpha 1.0, and the on-screen flag
// false.
TEST(WindowInfoParser, DefaultsForMissingOrIllTypedFields) {
    struct Case {
        const char* name;
        Dictionary entry;
        std::function<bool(const WindowInfo&)> holds;
    };
    // An empty title stays an empty string; only displayTitle turns it into nothing.
    // ownerPIDClaimed is set only by its own key, and the pid value of 500 is kept alongside it.
    const Case cases[] = {
        {"everything optional missing", minimalEntry(),
         [](const WindowInfo& w) {
             return !w.ownerName && !w.title && w.layer == 0 && w.alpha == 1.0 && !w.isOnScreen &&
                    !w.memoryUsage && !w.sharingState && !w.storeType && !w.backingInVideoMemory;
         }},
        {"layer given as text", with(minimalEntry(), Key::layer, "25"),
         [](const WindowInfo& w) { return w.layer == 0; }},
        {"alpha given as integer kind", with(minimalEntry(), Key::alpha, std::int64_t{0}),
         [](const WindowInfo& w) { return w.alpha == 1.0; }},
        {"on-screen flag given as text", with(minimalEntry(), Key::isOnscreen, "true"),
         [](const WindowInfo& w) { return !w.isOnScreen; }},
        {"owner name given as number", with(minimalEntry(), Key::ownerName, Number::integer(3)),
         [](const WindowInfo& w) { return !w.ownerName; }},
        {"title given as dictionary", with(minimalEntry(), Key::name, Dictionary{}),
         [](const WindowInfo& w) { return !w.title; }},
        {"empty title is kept", with(minimalEntry(), Key::name, ""),
         [](const WindowInfo& w) { return w.title == std::optional<std::string>(""); }},
        {"memory usage given as double", with(minimalEntry(), Key::memoryUsage, 10.0),
         [](const WindowInfo& w) { return !w.memoryUsage; }},
        {"video memory flag given as integer kind",
         with(minimalEntry(), Key::backingVideoMemory, std::int32_t{1}),
         [](const WindowInfo& w) { return !w.backingInVideoMemory; }},
        {"owner pid claimed", with(minimalEntry(), Key::ownerPIDClaimed, true),
         [](const WindowInfo& w) { return w.ownerPID == 500 && w.ownerPIDClaimed; }},
        {"owner pid reported", minimalEntry(), [](const WindowInfo& w) { return !w.ownerPIDClaimed; }},
    };
    for (const auto& c : cases) {
        auto w = WindowInfoParser::parse(c.entry, 0);
        // Every case here must still parse, so a failure stops that case before holds reads a
        // missing window.
        ASSERT_TRUE(w) << c.name;
        EXPECT_TRUE(c.holds(*w)) << c.name;
    }
}

// The number is read through the intValue rules, so a boxed 7.9 becomes 7. It is then kept only
// when 0 <= n <= 4294967295. Unlike an optional field, a number that is out of range, unreadable
// (native double, text) or missing drops the whole entry.
TEST(WindowInfoParser, WindowNumberRange) {
    struct Case {
        const char* name;
        std::optional<Value> number;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"2^32 - 1 survives", Value(Number::integer(4294967295)), 4294967295u},
        {"2^32 drops", Value(Number::integer(4294967296)), std::nullopt},
        {"-1 drops", Value(Number::integer(-1)), std::nullopt},
        {"int32 -1 drops", Value(std::int32_t{-1}), std::nullopt},
        {"largest int64 drops", Value(std::numeric_limits<std::int64_t>::max()), std::nullopt},
        {"uint32 maximum survives", Value(std::uint32_t{0xFFFFFFFF}), 4294967295u},
        {"boxed 7.9 reads as 7", Value(Number::real(7.9)), 7u},
        {"zero survives", Value(std::int64_t{0}), 0u},
        {"text drops", Value("42"), std::nullopt},
        {"native double drops", Value(42.0), std::nullopt},
        {"missing drops", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A missing case removes the key outright instead of setting it to a bad value.
        Dictionary entry =
            c.number ? with(minimalEntry(), Key::number, *c.number) : without(minimalEntry(), Key::number);
        auto w = WindowInfoParser::parse(entry, 0);
        EXPECT_EQ(w.has_value(), c.expected.has_value()) << c.name;
        if (w && c.expected) {
            EXPECT_EQ(w->id, *c.expected) << c.name;
        }
    }
}

// The pid keeps only its low 32 bits, read as signed: 2^32 + 1 gives 1, 2^31 gives the lowest
// int32, and uint32 0xFFFFFFFF gives -1. A pid that is missing or unreadable keeps the entry and
// stores WindowInfo::noOwnerPID.
TEST(WindowInfoParser, OwnerPidKeepsLow32Bits) {
    struct Case {
        const char* name;
        std::optional<Value> pid;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"2^32 + 1 reads as 1", Value(Number::integer(4294967297)), 1},
        {"2^31 wraps to the lowest int32", Value(std::int64_t{2147483648}),
         std::numeric_limits<std::int32_t>::min()},
        {"-1 stays -1", Value(Number::integer(-1)), -1},
        {"uint32 maximum reads as -1", Value(std::uint32_t{0xFFFFFFFF}), -1},
        {"ordinary pid", Value(std::int32_t{1234}), 1234},
        // A window need not have an owner pid: it is kept, with none.
        {"missing reads as not reported", std::nullopt, WindowInfo::noOwnerPID},
        {"text reads as not reported", Value("1234"), WindowInfo::noOwnerPID},
    };
    for (const auto& c : cases) {
        Dictionary entry =
            c.pid ? with(minimalEntry(), Key::ownerPID, *c.pid) : without(minimalEntry(), Key::ownerPID);
        auto w = WindowInfoParser::parse(entry, 0);
        EXPECT_EQ(w.has_value(), c.expected.has_value()) << c.name;
        if (w && c.expected) {
            EXPECT_EQ(w->ownerPID, *c.expected) << c.name;
        }
    }
}

// Bounds are required: whenever rect would fail, parse drops the entry. The only survivor here has
// width 0, which is allowed.
TEST(WindowInfoParser, BoundsDecideWhetherTheEntrySurvives) {
    struct Case {
        const char* name;
        std::optional<Value> bounds;
        bool survives;
    };
    const Case cases[] = {
        {"width -1 drops", Value(boundsDictionary(0.0, 0.0, -1.0, 10.0)), false},
        {"width 0 survives", Value(boundsDictionary(0.0, 0.0, 0.0, 10.0)), true},
        {"missing height drops", Value(Dictionary{{"X", 0.0}, {"Y", 0.0}, {"Width", 5.0}}), false},
        {"infinite X drops", Value(boundsDictionary(inf, 0.0, 5.0, 5.0)), false},
        {"NaN X drops", Value(boundsDictionary(nan_, 0.0, 5.0, 5.0)), false},
        {"bounds as text drops", Value("0 0 5 5"), false},
        {"missing bounds drops", std::nullopt, false},
    };
    for (const auto& c : cases) {
        Dictionary entry =
            c.bounds ? with(minimalEntry(), Key::bounds, *c.bounds) : without(minimalEntry(), Key::bounds);
        auto w = WindowInfoParser::parse(entry, 0);
        EXPECT_EQ(w.has_value(), c.survives) << c.name;
        if (w) {
            // Only the zero-width case gets here, and a 0 by 10 rect has area 0.
            EXPECT_EQ(w->area(), 0) << c.name;
        }
    }
}

// parseList leaves out entries that parse rejects. It numbers stackIndex by survivors so far, not
// by input position. The second entry lacks bounds and is dropped, so the third gets index 1, not
// 2.
TEST(WindowInfoParser, ParseListNumbersSurvivorsWithoutGaps) {
    Dictionary first = with(minimalEntry(), Key::number, Number::integer(1));
    Dictionary second = without(with(minimalEntry(), Key::number, Number::integer(2)), Key::bounds);
    Dictionary third = with(minimalEntry(), Key::number, Number::integer(3));
    auto windows = WindowInfoParser::parseList(std::vector<Dictionary>{first, second, third});
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, 1u);
    EXPECT_EQ(windows[0].stackIndex, 0);
    EXPECT_EQ(windows[1].id, 3u);
    EXPECT_EQ(windows[1].stackIndex, 1);

    // A value list drops non-dictionary elements without using up an index.
    auto fromValues =
        WindowInfoParser::parseList(Array{Value("not a window"), first, Value(Number::integer(3)), third});
    // For a value array, elements that are not dictionaries (the text and the number) are skipped
    // before parsing and use up no index. The result, stack indices included, must equal the
    // dictionary-list result.
    EXPECT_EQ(fromValues, windows);

    EXPECT_TRUE(WindowInfoParser::parseList(std::vector<Dictionary>{}).empty());
    // An empty dictionary has no number or bounds, and second has no bounds, so nothing survives
    // and the list is empty.
    EXPECT_TRUE(WindowInfoParser::parseList(std::vector<Dictionary>{Dictionary{}, second}).empty());
}

// Unicode white space is trimmed from both ends, including no-break, em and ideographic spaces,
// line and paragraph separators, NEL, vertical tab and form feed. A title that is absent, empty or
// all white space gives nullopt. Inner spaces stay, U+200B is not white space, and bytes that are
// not valid UTF-8 are left as they are.
TEST(WindowInfo, DisplayTitleTrimsUnicodeWhitespace) {
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"three blanks and a newline", "   \n", std::nullopt},
        {"blanks around a word", "  word  ", "word"},
        {"inner blanks stay", "\tTwo words\r\n", "Two words"},
        {"no-break and em spaces", "\u00A0\u2003Title\u3000", "Title"},
        {"line and paragraph separators, NEL", "\u2028\u0085Title\u2029", "Title"},
        {"vertical tab and form feed", "\v\fx\v", "x"},
        {"zero-width space is not white space", "\u200BTitle", "\u200BTitle"},
        {"only Unicode spaces", "\u2002\u205F\u00A0", std::nullopt},
        {"non-ASCII word", " Ünïcødé 文字 ", "Ünïcødé 文字"},
        {"invalid bytes are kept", "  \xFF\xFE  ", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        WindowInfo w;
        w.title = c.title;
        EXPECT_EQ(w.displayTitle(), c.expected) << c.name;
    }
}

// Area uses the size magnitudes, so a width of -10 by a height of 20 gives 200. A NaN in either
// size gives 0, not NaN. The size text labels each failing case.
TEST(WindowInfo, Area) {
    struct Case {
        Rect bounds;
        double expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 300, 200), 60000}, {Rect(0, 0, 10, nan_), 0}, {Rect(0, 0, nan_, 10), 0},
        {Rect(10, 10, -10, 20), 200},  {Rect(5, 5, 0, 100), 0},
    };
    for (const auto& c : cases) {
        WindowInfo w;
        w.bounds = c.bounds;
        EXPECT_EQ(w.area(), c.expected) << c.bounds.sizeText();
    }
}

// Equality and hashing compare bounds after standardizing. So (801.5, 580, -800, -600) equals
// (1.5, -20, 800, 600), since 801.5 - 800 = 1.5 and 580 - 600 = -20. The hash must agree wherever
// equality does.
TEST(WindowInfo, EqualityAndHash) {
    const WindowInfo base = sampleWindow();
    std::hash<WindowInfo> hash;

    WindowInfo standardizedTwin = base;
    standardizedTwin.bounds = Rect(801.5, 580, -800, -600);
    EXPECT_EQ(base, standardizedTwin);
    EXPECT_EQ(hash(base), hash(standardizedTwin));

    WindowInfo zeroSigns = base;
    zeroSigns.bounds = Rect(0.0, 0.0, 10, 10);
    WindowInfo negativeZeros = zeroSigns;
    // -0.0 and 0.0 are equal as doubles, but the hash must treat them alike too, which hashing the
    // raw bit patterns would not do.
    negativeZeros.bounds = Rect(-0.0, -0.0, 10, 10);
    EXPECT_EQ(zeroSigns, negativeZeros);
    EXPECT_EQ(hash(zeroSigns), hash(negativeZeros));

    // Titles compare up to canonical equivalence: composed é equals e + U+0301.
    WindowInfo composed = base;
    composed.title = "Caf\u00E9";
    WindowInfo decomposed = base;
    decomposed.title = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(hash(composed), hash(decomposed));

    // Changing any one field must break equality. The base video-memory flag is true, so both
    // absent and false differ from it, which shows absent is not read as false. Negating the pid
    // turns 321 into -321.
    struct Change {
        const char* name;
        std::function<void(WindowInfo&)> apply;
    };
    const Change changes[] = {
        {"video memory absent versus false", [](WindowInfo& w) { w.backingInVideoMemory = std::nullopt; }},
        {"video memory false", [](WindowInfo& w) { w.backingInVideoMemory = false; }},
        {"title absent", [](WindowInfo& w) { w.title = std::nullopt; }},
        {"owner name", [](WindowInfo& w) { w.ownerName = "Other"; }},
        {"bounds", [](WindowInfo& w) { w.bounds.size.width += 1; }},
        {"stack index", [](WindowInfo& w) { w.stackIndex += 1; }},
        {"memory usage", [](WindowInfo& w) { w.memoryUsage = std::nullopt; }},
        {"pid", [](WindowInfo& w) { w.ownerPID = -w.ownerPID; }},
        {"pid claimed", [](WindowInfo& w) { w.ownerPIDClaimed = true; }},
        {"on screen", [](WindowInfo& w) { w.isOnScreen = false; }},
    };
    for (const auto& c : changes) {
        WindowInfo changed = base;
        c.apply(changed);
        EXPECT_NE(base, changed) << c.name;
    }

    // Alpha is compared as a double, so a NaN alpha makes a window unequal even to itself.
    WindowInfo nanAlpha = base;
    nanAlpha.alpha = nan_;
    EXPECT_NE(nanAlpha, nanAlpha);
}

// Keys come out sorted by name, as nlohmann::json's default object keeps them. Bounds are written
// as [[x, y], [width, height]], and whole doubles keep their .0. ownerPIDClaimed is false here and
// writes no key.
TEST(WindowInfoCoding, RoundTripsWithFieldNames) {
    const WindowInfo w = sampleWindow();
    nlohmann::json j = w;
    EXPECT_EQ(
        j.dump(),
        "{\"alpha\":0.5,\"backingInVideoMemory\":true,\"bounds\":[[1.5,-20.0],[800.0,600.0]],\"id\":7,"
        "\"isOnScreen\":true,\"layer\":3,\"memoryUsage\":4096,\"ownerName\":\"Editor\",\"ownerPID\":321,"
        "\"sharingState\":1,\"stackIndex\":4,\"storeType\":2,\"title\":\"Notes\"}");
    // Decoding the same JSON must give back an equal window.
    EXPECT_EQ(j.get<WindowInfo>(), w);
}

// Absent optionals write no key, and decoding turns a missing key back into absent.
TEST(WindowInfoCoding, AbsentOptionalsAreOmittedAndReadBack) {
    WindowInfo w = sampleWindow();
    w.ownerName = std::nullopt;
    w.title = std::nullopt;
    w.memoryUsage = std::nullopt;
    w.sharingState = std::nullopt;
    w.storeType = std::nullopt;
    w.backingInVideoMemory = std::nullopt;
    nlohmann::json j = w;
    for (const char* key :
         {"ownerName", "title", "memoryUsage", "sharingState", "storeType", "backingInVideoMemory"}) {
        EXPECT_FALSE(j.contains(key)) << key;
    }
    EXPECT_EQ(j.get<WindowInfo>(), w);

    // An explicit JSON null for an optional key is also read as absent, not as an error.
    j["title"] = nullptr;
    EXPECT_FALSE(j.get<WindowInfo>().title);

    // A claimed pid is said so; a reported one adds no key.
    EXPECT_FALSE(j.contains("ownerPIDClaimed"));
    w.ownerPIDClaimed = true;
    j = w;
    // A claimed pid writes ownerPIDClaimed as true, and decoding must restore it.
    EXPECT_EQ(j.at("ownerPIDClaimed"), true);
    EXPECT_EQ(j.get<WindowInfo>(), w);
}

// Decoding throws a json exception when a required key (id, bounds, stackIndex) is missing or a
// value has the wrong kind. The id must be a whole number in unsigned 32-bit range. The pid must
// fit int32, so 2^31 is refused here even though parse would wrap it.
TEST(WindowInfoCoding, RejectsMalformedRecords) {
    const nlohmann::json good = sampleWindow();
    struct Case {
        const char* name;
        const char* key;
        nlohmann::json value; // null removes the key
    };
    const Case cases[] = {
        {"id missing", "id", nullptr},
        {"id above 32 bits", "id", 4294967296ULL},
        {"negative id", "id", -1},
        {"fractional id", "id", 7.5},
        {"pid above 32 bits", "ownerPID", 2147483648LL},
        {"id as text", "id", "7"},
        {"bounds missing", "bounds", nullptr},
        {"on-screen flag as number", "isOnScreen", 1},
        {"stack index missing", "stackIndex", nullptr},
        {"memory usage as text", "memoryUsage", "4096"},
    };
    for (const auto& c : cases) {
        nlohmann::json j = good;
        // A null in the case table means remove the key; every other value replaces it.
        if (c.value.is_null()) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        EXPECT_THROW(j.get<WindowInfo>(), nlohmann::json::exception) << c.name;
    }
    // A double with no fractional part, 7.0, is accepted as id 7, while 7.5 is refused above.
    nlohmann::json integralDouble = good;
    integralDouble["id"] = 7.0;
    EXPECT_EQ(integralDouble.get<WindowInfo>().id, 7u);
}
