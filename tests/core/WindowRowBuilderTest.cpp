/*
 * Checks WindowRowBuilder::rows, which joins windows with an owner map keyed by pid and with the
 * display list to make one WindowRow per window. Each row holds its app name, bundle identifier,
 * executable path, classifier traits and category, a duplicate count and an overlap count. Every
 * test uses one fixed 1920 by 1080 display. Overlap counts are checked against hand-built cases
 * and against a pairwise reference run on random desktops.
 */
#include "core/WindowRowBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace paneprobe;
using WindowRowBuilder::OwnerInfo;

namespace {

// Classifier traits such as overlay depend on this single display at the origin, with scale 1.0.
const std::vector<DisplayInfo> displays{{1, "Main", Rect(0, 0, 1920, 1080), 1.0, true}};

// Each window is titled from its id, so only tests that clear the title get the untitled trait;
// other fields keep their defaults.
WindowInfo window(std::uint32_t id, std::int32_t pid, Rect bounds, bool onScreen = true) {
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.title = "Window " + std::to_string(id);
    w.bounds = bounds;
    w.isOnScreen = onScreen;
    return w;
}

// With the default empty owner map, no pid finds an owner, so rows fall back to data from the
// window.
std::vector<WindowRow> rowsOf(const std::vector<WindowInfo>& windows,
                              const std::unordered_map<std::int32_t, OwnerInfo>& owners = {}) {
    return WindowRowBuilder::rows(windows, owners, displays);
}

std::vector<std::int64_t> overlapCounts(const std::vector<WindowRow>& rows) {
    std::vector<std::int64_t> out;
    for (const WindowRow& r : rows)
        out.push_back(r.overlapCount);
    return out;
}

} // namespace

// No windows give no rows, even when owner data is present.
TEST(WindowRowBuilder, EmptyWindowListGivesNoRows) {
    EXPECT_TRUE(
        rowsOf({}, {{1, OwnerInfo{"Finder", std::nullopt, std::nullopt, OwnerTraits{}, std::nullopt}}})
            .empty());
}

// A pid found in the owner map supplies name, bundle, path and traits. Without an owner, the
// window's ownerName is used. With neither, the name is "PID" followed by the pid, and bundle,
// path and owner-based traits stay absent.
TEST(WindowRowBuilder, OwnerInformationAndApplicationName) {
    WindowInfo known = window(1, 100, Rect(0, 0, 300, 300));
    known.ownerName = "finderd";
    WindowInfo named = window(2, 200, Rect(400, 0, 300, 300));
    named.ownerName = "Terminal";
    WindowInfo anonymous = window(3, 4242, Rect(800, 0, 300, 300));

    std::unordered_map<std::int32_t, OwnerInfo> owners{
        {100,
         OwnerInfo{"Finder", "com.apple.finder", "/usr/bin/finder", OwnerTraits{true, false}, std::nullopt}}};
    auto rows = rowsOf({known, named, anonymous}, owners);
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].window, known);
    EXPECT_EQ(rows[0].id(), 1u);
    EXPECT_EQ(rows[0].appName, "Finder");
    EXPECT_EQ(rows[0].bundleIdentifier, "com.apple.finder");
    EXPECT_EQ(rows[0].executablePath, "/usr/bin/finder");
    // Owner traits reach the classification.
    EXPECT_TRUE(rows[0].traits.contains(WindowTraits::system));
    EXPECT_EQ(rows[0].category, WindowCategory::system);

    EXPECT_EQ(rows[1].appName, "Terminal");
    EXPECT_FALSE(rows[1].bundleIdentifier);
    EXPECT_EQ(rows[1].category, WindowCategory::regular);

    EXPECT_EQ(rows[2].appName, "PID 4242");
    EXPECT_FALSE(rows[2].bundleIdentifier);
    EXPECT_FALSE(rows[2].executablePath);
    EXPECT_FALSE(rows[2].traits.contains(WindowTraits::system));
    EXPECT_FALSE(rows[2].traits.contains(WindowTraits::backgroundOwner));
}

// Row traits and category must equal what WindowClassifier gives for the same window with default
// OwnerTraits and the same displays.
TEST(WindowRowBuilder, TraitsAndCategoryFollowTheClassifier) {
    WindowInfo small = window(1, 1, Rect(10, 10, 100, 100));
    WindowInfo floating = window(2, 1, Rect(10, 10, 500, 500));
    floating.layer = WindowLevel::floating;
    WindowInfo overlay = window(3, 2, Rect(0, 0, 1920, 1080));
    overlay.alpha = 0.05;
    WindowInfo untitled = window(4, 1, Rect(10, 10, 500, 500), false);
    untitled.title = std::nullopt;

    auto rows = rowsOf({small, floating, overlay, untitled});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WindowInfo& w = rows[i].window;
        WindowTraits expected = WindowClassifier::traits(w, OwnerTraits{}, displays);
        EXPECT_EQ(rows[i].traits, expected) << i;
        EXPECT_EQ(rows[i].category, WindowClassifier::category(expected, w.layer)) << i;
    }
    EXPECT_EQ(rows[0].category, WindowCategory::smallWindow);
    EXPECT_EQ(rows[1].category, WindowCategory::floatingPanel);
    EXPECT_EQ(rows[2].category, WindowCategory::overlay);
    EXPECT_TRUE(rows[3].traits.contains(WindowTraits::untitled | WindowTraits::offScreen));
}

// Identical bounds count as overlap from each side. duplicateCount counts on-screen windows of the
// same pid with the same bounds, the window itself included, so it is 2 for one pid and 1 for two
// pids.
TEST(WindowRowBuilder, IdenticalBoundsCountAsOverlapAndAsDuplicatesOfOneProcess) {
    const Rect bounds(100, 100, 400, 300);
    auto samePid = rowsOf({window(1, 10, bounds), window(2, 10, bounds)});
    EXPECT_EQ(overlapCounts(samePid), (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(samePid[0].duplicateCount, 2);
    EXPECT_EQ(samePid[1].duplicateCount, 2);

    auto twoPids = rowsOf({window(1, 10, bounds), window(2, 11, bounds)});
    EXPECT_EQ(overlapCounts(twoPids), (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(twoPids[0].duplicateCount, 1);
    EXPECT_EQ(twoPids[1].duplicateCount, 1);
}

// Only on-screen windows with positive area and a layer above the desktop-icon level are counted.
// Shared edges and zero sizes give no overlap, and a window never counts another with its id. In
// the stacking case, window 1 (0 to 500) meets windows 2 and 3, giving 2. Windows 2 (100 to 200)
// and 3 (400 to 900) miss each other, giving 1 each.
TEST(WindowRowBuilder, OverlapCounts) {
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        std::vector<std::int64_t> expected;
    };
    WindowInfo desktop = window(9, 1, Rect(0, 0, 1920, 1080));
    desktop.layer = WindowLevel::desktop;
    WindowInfo justAboveDesktop = window(8, 1, Rect(0, 0, 1920, 1080));
    justAboveDesktop.layer = WindowLevel::desktopIcon + 1;
    WindowInfo negativeSize = window(7, 1, Rect(600, 500, -200, -200)); // covers (400, 300)-(600, 500)
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const Case cases[] = {
        {"off-screen window neither counts nor is counted",
         {window(1, 1, Rect(0, 0, 1000, 1000), false), window(2, 2, Rect(100, 100, 50, 50))},
         {0, 0}},
        {"desktop-level window neither counts nor is counted",
         {desktop, window(2, 2, Rect(100, 100, 50, 50))},
         {0, 0}},
        {"a layer above the desktop-icon level is visible",
         {justAboveDesktop, window(2, 2, Rect(100, 100, 50, 50))},
         {1, 1}},
        {"shared edge only",
         {window(1, 1, Rect(0, 0, 100, 100)), window(2, 2, Rect(100, 0, 100, 100)),
          window(3, 3, Rect(0, 100, 100, 100))},
         {0, 0, 0}},
        {"zero-size window",
         {window(1, 1, Rect(0, 0, 100, 100)), window(2, 2, Rect(50, 50, 0, 0)),
          window(3, 3, Rect(50, 0, 0, 100))},
         {0, 0, 0}},
        {"stacking plays no part, each pair counts once per side",
         {window(1, 1, Rect(0, 0, 500, 500)), window(2, 2, Rect(100, 100, 100, 100)),
          window(3, 3, Rect(400, 400, 500, 500)), window(4, 4, Rect(1500, 0, 10, 10))},
         {2, 1, 1, 0}},
        {"negative sizes are standardized", {negativeSize, window(2, 2, Rect(450, 350, 10, 10))}, {1, 1}},
        {"a repeated id is not counted against itself",
         {window(5, 1, Rect(0, 0, 100, 100)), window(5, 1, Rect(50, 50, 100, 100))},
         {0, 0}},
        {"a NaN origin overlaps nothing, on either side",
         {window(1, 1, Rect(nan, nan, 100, 100)), window(2, 2, Rect(0, 0, 100, 100))},
         {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlapCounts(rowsOf(c.windows)), c.expected) << c.name;
    }
}

// The counts of the pairwise rule, one test per pair, against which the
// builder's sweep is compared.
std::vector<std::int64_t> referenceOverlapCounts(const std::vector<WindowInfo>& windows,
                                                 const std::vector<WindowRow>& rows) {
    auto visible = [](const WindowInfo& w) {
        return w.isOnScreen && w.area() > 0 && w.layer >= WindowLevel::desktopIcon + 1;
    };
    std::vector<std::int64_t> counts;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::int64_t count = 0;
        // Only on-screen windows without the desktop trait get a count. The windows they count
        // must also pass visible(), which adds the area and layer tests.
        if (windows[i].isOnScreen && !rows[i].traits.contains(WindowTraits::desktop)) {
            const Rect a = windows[i].bounds.standardized();
            for (const WindowInfo& other : windows) {
                const Rect b = other.bounds.standardized();
                // Overlap width is the smaller right edge minus the larger left edge. Touching
                // edges give 0 and are not counted. Infinite or NaN bounds can give NaN, and NaN
                // fails the > 0 test.
                const double width = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) -
                                     std::max(a.origin.x, b.origin.x);
                const double height = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) -
                                      std::max(a.origin.y, b.origin.y);
                // The bool adds 0 or 1. Comparing ids leaves out the window itself and any other
                // window sharing its id.
                count += visible(other) && other.id != windows[i].id && width > 0 && height > 0;
            }
        }
        counts.push_back(count);
    }
    return counts;
}

// Random desktops built from edge values that meet often (shared edges,
// identical and zero-size bounds, negative sizes and coordinates) and from
// extreme ones (huge, overflowing and infinite sizes), with repeated ids,
// off-screen and desktop-level windows.
TEST(WindowRowBuilder, OverlapCountsMatchThePairwiseRuleOnRandomDesktops) {
    const double inf = std::numeric_limits<double>::infinity();
    // The pools mix values that make edges meet with extremes like 1e308 and infinity, whose sums
    // overflow to infinity or NaN.
    const std::vector<double> origins{-1e308, -1e6, -100, -0.5, 0, 0.5, 10, 100, 1e6, 1e308};
    const std::vector<double> sizes{0, -10, 10, 0.5, 50, 100, -100, 1e308, -1e308, inf};
    const std::vector<std::int64_t> layers{0, 3, WindowLevel::desktop, WindowLevel::desktopIcon,
                                           WindowLevel::desktopIcon + 1};
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        // below(n) is uniform over 0 to n - 1, so n must be positive.
        auto below = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        // One value in three comes from the pool; the rest are whole numbers from -spread to
        // spread.
        auto value = [&](const std::vector<double>& pool, int spread) {
            return below(3) == 0 ? pool[below(pool.size())]
                                 : static_cast<double>(below(2 * spread + 1)) - spread;
        };
        // Seeds 1 to 399 give up to 39 windows each. Seed 400 gives 1500 windows spread over -2000
        // to 2000, a large input for the builder.
        const std::size_t count = seed == 400 ? 1500 : below(40);
        const int spread = seed == 400 ? 2000 : 60;
        std::vector<WindowInfo> windows;
        for (std::size_t i = 0; i < count; ++i) {
            // About one window in ten takes the id of an earlier window.
            const auto id = below(10) == 0 && !windows.empty() ? windows[below(windows.size())].id
                                                               : static_cast<std::uint32_t>(i + 1);
            WindowInfo w = window(id, static_cast<std::int32_t>(below(4)),
                                  Rect(value(origins, spread), value(origins, spread), value(sizes, spread),
                                       value(sizes, spread)),
                                  below(8) != 0);
            // One window in four takes a layer from the list; the rest sit at layer 0. The
            // argument above puts seven in eight windows on screen.
            w.layer = below(4) == 0 ? layers[below(layers.size())] : 0;
            windows.push_back(w);
        }
        const auto rows = rowsOf(windows);
        // ASSERT stops at the first failing seed, and the message names it so the desktop can be
        // rebuilt.
        ASSERT_EQ(overlapCounts(rows), referenceOverlapCounts(windows, rows)) << "seed " << seed;
    }
}

// Zero-area windows get a duplicate count of 1, even when the same pid has another window with
// identical bounds.
TEST(WindowRowBuilder, ZeroAreaWindowHasDuplicateCountOne) {
    auto rows = rowsOf({window(1, 1, Rect(10, 10, 0, 50)), window(2, 1, Rect(10, 10, 0, 50))});
    EXPECT_EQ(rows[0].duplicateCount, 1);
    EXPECT_EQ(rows[1].duplicateCount, 1);
}

// App names compare up to canonical equivalence, just as window titles do, and hash equally.
// Changing any one other field, including the wrapped window, must break equality.
TEST(WindowRow, EqualityCoversEveryFieldAndCanonicalTexts) {
    auto base = rowsOf({window(1, 1, Rect(0, 0, 100, 100))}).front();
    WindowRow decomposed = base;
    base.appName = "Caf\u00E9";
    decomposed.appName = "Cafe\u0301";
    EXPECT_EQ(base, decomposed);
    EXPECT_EQ(std::hash<WindowRow>{}(base), std::hash<WindowRow>{}(decomposed));

    std::vector<void (*)(WindowRow&)> changes{
        [](WindowRow& r) { r.window.alpha = 0.5; },
        [](WindowRow& r) { r.appName = "cafe"; },
        [](WindowRow& r) { r.bundleIdentifier = "id"; },
        [](WindowRow& r) { r.executablePath = "/bin/x"; },
        [](WindowRow& r) { r.traits.insert(WindowTraits::offScreen); },
        [](WindowRow& r) { r.category = WindowCategory::overlay; },
        [](WindowRow& r) { r.duplicateCount = 2; },
        [](WindowRow& r) { r.overlapCount = 3; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        WindowRow changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << i;
    }
}
