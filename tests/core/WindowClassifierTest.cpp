/*
 * Tests window level naming, the WindowTraits bit set and WindowClassifier. The classifier derives
 * traits from a WindowInfo, what is known of its owner and the displays, then picks a
 * WindowCategory from those traits and the window's level. Windows come from window() and
 * claimed(), and traitsOf measures them against a single 1920 × 1080 primary display, so size
 * thresholds below read as shares of that display. The last test pins the order, raw strings,
 * labels and JSON coding of the categories.
 */
#include "core/WindowClassifier.h"
#include "core/PlatformWording.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace paneprobe;

namespace {

// NaN for sizes and alphas that must fall outside every threshold.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();

// The one display traitsOf classifies against: primary, at the origin, 1920 × 1080 at scale 1.
const std::vector<DisplayInfo> mainDisplay{
    DisplayInfo{.id = 1, .name = "Main", .frame = Rect(0, 0, 1920, 1080), .scale = 1, .isPrimary = true}};

// An opaque, titled, on-screen window at the normal level.
WindowInfo window(Rect bounds, std::int64_t layer = 0, double alpha = 1) {
    // With the defaults for level and alpha, a window from here has no traits at all, as
    // OwnerTitleAndScreenTraits checks.
    WindowInfo w;
    w.id = 1;
    w.ownerPID = 100;
    w.ownerName = "App";
    w.title = "Document";
    w.bounds = bounds;
    w.layer = layer;
    w.alpha = alpha;
    w.isOnScreen = true;
    return w;
}

// The same window whose owner pid is only its own claim.
WindowInfo claimed(WindowInfo w) {
    // With the pid only claimed, the classifier gives none of the system or background-owner
    // traits the passed OwnerTraits would otherwise add.
    w.ownerPIDClaimed = true;
    return w;
}

WindowTraits traitsOf(const WindowInfo& w, OwnerTraits owner = {}) {
    return WindowClassifier::traits(w, owner, mainDisplay);
}

} // namespace

TEST(WindowLevel, NamesAndDescriptions) {
    struct Case {
        std::int64_t level;
        std::optional<std::string_view> name;
        const char* description;
        bool desktop;
    };
    // name is nullopt for levels without a name, and describe then shows just the number;
    // isDesktopLevel holds from int64 min up to the desktop-icon level and not for the level one
    // above it.
    const Case cases[] = {
        {WindowLevel::desktop, "Desktop", "-2147483623 (Desktop)", true},
        {WindowLevel::desktopIcon, "Desktop icons", "-2147483603 (Desktop icons)", true},
        {-2147483602, std::nullopt, "-2147483602", false},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt, "-9223372036854775808", true},
        {WindowLevel::backstopMenu, "Backstop menu", "-20 (Backstop menu)", false},
        {0, "Normal", "0 (Normal)", false},
        {3, "Floating", "3 (Floating)", false},
        {7, std::nullopt, "7", false},
        {8, "Modal panel", "8 (Modal panel)", false},
        {19, "Utility", "19 (Utility)", false},
        {20, "Dock", "20 (Dock)", false},
        {24, "Main menu", "24 (Main menu)", false},
        {25, "Status", "25 (Status)", false},
        {101, "Pop-up menu", "101 (Pop-up menu)", false},
        {102, "Overlay", "102 (Overlay)", false},
        {200, "Help", "200 (Help)", false},
        {500, "Dragging", "500 (Dragging)", false},
        {1000, "Screen saver", "1000 (Screen saver)", false},
        {1500, "Assistive technology", "1500 (Assistive technology)", false},
        {2147483630, "Cursor", "2147483630 (Cursor)", false},
    };
    for (const auto& c : cases) {
        // The wording is passed explicitly; describe without it uses other wording, as the Panel
        // case below shows.
        EXPECT_EQ(WindowLevel::name(c.level, PlatformWording::macOS()), c.name) << c.level;
        EXPECT_EQ(WindowLevel::describe(c.level, PlatformWording::macOS()), c.description);
        EXPECT_EQ(WindowLevel::isDesktopLevel(c.level), c.desktop) << c.level;
    }
    // Docks and panels of X11 share that level.
    EXPECT_EQ(WindowLevel::describe(20), "20 (Panel)");
}

TEST(WindowTraits, SetOperations) {
    // small and floating are bits 1 and 2, hence the raw value 3.
    WindowTraits t{WindowTraits::small, WindowTraits::floating};
    EXPECT_EQ(t.rawValue, 3);
    EXPECT_TRUE(t.contains(WindowTraits::small));
    EXPECT_TRUE(t.contains(WindowTraits{WindowTraits::small, WindowTraits::floating}));
    EXPECT_FALSE(t.contains(WindowTraits{WindowTraits::small, WindowTraits::large}));
    t.insert(WindowTraits::unusualLevel);
    t.remove(WindowTraits::small);
    EXPECT_EQ(t, (WindowTraits{WindowTraits::floating, WindowTraits::unusualLevel}));
    EXPECT_EQ((t & WindowTraits::floating), WindowTraits::floating);
    EXPECT_EQ(t.subtracting(WindowTraits::floating), WindowTraits::unusualLevel);
    // Toggling floating off {floating, unusualLevel} leaves 2048, the unusualLevel bit, so t's raw
    // value is 2048 + 2 = 2050 as the hash check uses.
    EXPECT_EQ((t ^ WindowTraits::floating).rawValue, 2048);
    EXPECT_TRUE(WindowTraits{}.isEmpty());
    // Equal raw values hash alike whether the set is built from names or from a number.
    EXPECT_EQ(std::hash<WindowTraits>{}(t), std::hash<WindowTraits>{}(WindowTraits(2050)));
}

TEST(WindowClassifier, SizeTraits) {
    struct Case {
        const char* name;
        Rect bounds;
        bool small, large, coversDisplay;
    };
    // small needs both sides at most 200 after standardising, so Rect(200, 200, -150, -150) is a
    // 150 × 150 window and small. large and coversDisplay go by the share of the display the
    // window overlaps: 864 of 1080 rows is exactly 80 % and large, 79.9 % is not, and 98 % also
    // covers.
    const Case cases[] = {
        {"200 × 200 is small", Rect(0, 0, 200, 200), true, false, false},
        {"200 × 200.5 is not", Rect(0, 0, 200, 200.5), false, false, false},
        {"negative size standardized", Rect(200, 200, -150, -150), true, false, false},
        {"NaN side is never small", Rect(0, 0, nan_, 10), false, false, false},
        {"79.9 % of the display", Rect(0, 0, 1920, 1080 * 0.799), false, false, false},
        {"80 % of the display", Rect(0, 0, 1920, 864), false, true, false},
        {"98 % of the display", Rect(0, 0, 1920, 1058.4), false, true, true},
        {"larger than the display", Rect(-100, -100, 2200, 1300), false, true, true},
        {"90 % hanging off the side", Rect(-192, 0, 1920, 1080), false, true, false},
        {"off every display, nearest display exists", Rect(3000, 0, 1920, 1080), false, false, false},
    };
    // Overlap counts, not window size: 2200 × 1300 over every edge covers, 1920 × 1080 shifted 192
    // left overlaps 90 % and is only large, and a window off every display gets neither.
    for (const auto& c : cases) {
        WindowTraits t = traitsOf(window(c.bounds));
        EXPECT_EQ(t.contains(WindowTraits::small), c.small) << c.name;
        EXPECT_EQ(t.contains(WindowTraits::large), c.large) << c.name;
        EXPECT_EQ(t.contains(WindowTraits::coversDisplay), c.coversDisplay) << c.name;
    }
    // Without displays there is nothing to cover.
    WindowTraits none = WindowClassifier::traits(window(Rect(0, 0, 1920, 1080)), {}, {});
    EXPECT_FALSE(none.contains(WindowTraits::large));
}

TEST(WindowClassifier, LevelTraits) {
    struct Case {
        std::int64_t layer;
        bool desktop, floating, unusual;
    };
    // The two desktop levels give only desktop; 3, 5 and 25 float; 5, -1 and -2147483602 are
    // unusual; -20 and 0 give none of these three traits.
    const Case cases[] = {
        {-2147483623, true, false, false}, {-2147483603, true, false, false},
        {-2147483602, false, false, true}, {-20, false, false, false},
        {-1, false, false, true},          {0, false, false, false},
        {3, false, true, false},           {5, false, true, true},
        {25, false, true, false},
    };
    for (const auto& c : cases) {
        WindowTraits t = traitsOf(window(Rect(0, 0, 400, 300), c.layer));
        EXPECT_EQ(t.contains(WindowTraits::desktop), c.desktop) << c.layer;
        EXPECT_EQ(t.contains(WindowTraits::floating), c.floating) << c.layer;
        EXPECT_EQ(t.contains(WindowTraits::unusualLevel), c.unusual) << c.layer;
    }
}

TEST(WindowClassifier, TransparencyTraits) {
    struct Case {
        double alpha;
        bool transparent, nearly;
    };
    // An alpha at or below 0 is transparent, 0.05 is nearly transparent, 0.1 is neither, and NaN
    // meets no threshold.
    const Case cases[] = {
        {0, true, false},    {-0.5, true, false}, {0.05, false, true},
        {0.1, false, false}, {1, false, false},   {nan_, false, false},
    };
    for (const auto& c : cases) {
        WindowTraits t = traitsOf(window(Rect(0, 0, 400, 300), 0, c.alpha));
        EXPECT_EQ(t.contains(WindowTraits::transparent), c.transparent) << c.alpha;
        EXPECT_EQ(t.contains(WindowTraits::nearlyTransparent), c.nearly) << c.alpha;
    }
}

TEST(WindowClassifier, OwnerTitleAndScreenTraits) {
    WindowInfo plain = window(Rect(0, 0, 400, 300));
    EXPECT_EQ(traitsOf(plain), WindowTraits{});
    // OwnerTraits{true, true} marks a system and background owner, giving both traits.
    EXPECT_EQ(traitsOf(plain, OwnerTraits{true, true}),
              (WindowTraits{WindowTraits::system, WindowTraits::backgroundOwner}));
    // A claimed pid drops both owner traits, leaving the plain window's empty set.
    EXPECT_EQ(traitsOf(claimed(plain), OwnerTraits{true, true}), WindowTraits{});

    WindowInfo blankTitle = plain;
    // A title of only whitespace counts as untitled just like a missing one.
    blankTitle.title = " \n";
    blankTitle.isOnScreen = false;
    EXPECT_EQ(traitsOf(blankTitle), (WindowTraits{WindowTraits::untitled, WindowTraits::offScreen}));
    WindowInfo noTitle = plain;
    noTitle.title = std::nullopt;
    EXPECT_TRUE(traitsOf(noTitle).contains(WindowTraits::untitled));
}

TEST(WindowClassifier, Category) {
    const Rect full(0, 0, 1920, 1080);
    const Rect smallRect(0, 0, 150, 100);
    struct Case {
        const char* name;
        WindowInfo window;
        OwnerTraits owner;
        WindowCategory expected;
    };
    // In these cases desktop wins over system and system over overlay; a large window becomes an
    // overlay when transparent, nearly transparent, at level 25 or background-owned; a small one
    // is a floating panel at level 3 and a small window at 0; a medium window at -1 stays regular.
    const Case cases[] = {
        {"full-screen opaque at level 0", window(full), {}, WindowCategory::regular},
        {"full-screen at level 25", window(full, 25), {}, WindowCategory::overlay},
        {"full-screen nearly transparent", window(full, 0, 0.05), {}, WindowCategory::overlay},
        {"full-screen transparent", window(full, 0, 0), {}, WindowCategory::overlay},
        {"full-screen of a background owner", window(full), {false, true}, WindowCategory::overlay},
        {"desktop level of a system process",
         window(full, WindowLevel::desktop),
         {true, false},
         WindowCategory::desktop},
        {"system process at level 0", window(smallRect), {true, false}, WindowCategory::system},
        {"large system window", window(full, 25), {true, false}, WindowCategory::system},
        {"small floating window", window(smallRect, 3), {}, WindowCategory::floatingPanel},
        {"small window at level 0", window(smallRect), {}, WindowCategory::smallWindow},
        {"medium window below normal", window(Rect(0, 0, 800, 600), -1), {}, WindowCategory::regular},
        // An owner the window only claims is not known: no background or
        // system owner, so no overlay or system window for that alone.
        {"full-screen of a claimed background owner",
         claimed(window(full)),
         {false, true},
         WindowCategory::regular},
        {"claimed system owner", claimed(window(smallRect)), {true, true}, WindowCategory::smallWindow},
        {"claimed owner at level 25", claimed(window(full, 25)), {false, true}, WindowCategory::overlay},
    };
    for (const auto& c : cases) {
        WindowTraits t = traitsOf(c.window, c.owner);
        // category takes the layer alongside the traits computed for the window.
        EXPECT_EQ(WindowClassifier::category(t, c.window.layer), c.expected) << c.name;
    }
}

TEST(WindowCategory, RawValuesLabelsAndCoding) {
    struct Case {
        WindowCategory category;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {WindowCategory::regular, "regular", "Application window"},
        {WindowCategory::smallWindow, "smallWindow", "Small window"},
        {WindowCategory::floatingPanel, "floatingPanel", "Floating window"},
        {WindowCategory::overlay, "overlay", "Large overlay"},
        {WindowCategory::system, "system", "System window"},
        {WindowCategory::desktop, "desktop", "Desktop element"},
    };
    // allWindowCategories must list exactly these six categories, in this order.
    ASSERT_EQ(allWindowCategories.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allWindowCategories[i], c.category);
        EXPECT_EQ(rawValue(c.category), c.raw);
        EXPECT_EQ(label(c.category), c.label);
        // The raw value, the lookup from it and the JSON coding all round-trip through the same
        // string.
        EXPECT_EQ(windowCategoryFromRawValue(c.raw), c.category);
        nlohmann::json j = c.category;
        EXPECT_EQ(j, c.raw);
        EXPECT_EQ(j.get<WindowCategory>(), c.category);
    }
    // The lookup is case-sensitive and rejects the empty string.
    EXPECT_FALSE(windowCategoryFromRawValue("Regular"));
    EXPECT_FALSE(windowCategoryFromRawValue(""));
    // Decoding JSON holding an unknown string throws rather than falling back to some category.
    EXPECT_THROW(nlohmann::json("window").get<WindowCategory>(), nlohmann::json::exception);
}
