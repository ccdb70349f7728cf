/*
 * Tests CandidateRanker, which takes windows, a point, displays, owner traits, a CandidateFilter
 * and a RankingPreference and returns a CandidateResult. The result holds the windows containing
 * the point, ordered front to back, each with a score, reasons, a category, a twin count and a
 * hidden flag, plus the index of the suggested one. The rank helper fixes a single 1920 × 1080
 * primary display, so every area fraction in the worked numbers is of 2073600 square units. Other
 * tests call CandidateRanker::score directly to pin base scores, per-preference adjustments and
 * exact reason texts, and the last ones cover CandidateResult equality and the JSON coding of
 * CandidateFilter and RankingPreference.
 */
#include "core/CandidateRanker.h"
#include "core/PlatformWording.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;

namespace {

using Reasons = std::vector<std::string>;

// The only display in most tests. Its 1920 × 1080 frame is the base for every fraction-of-display
// figure below.
const std::vector<DisplayInfo> mainDisplay{
    DisplayInfo{.id = 1, .name = "Main", .frame = Rect(0, 0, 1920, 1080), .scale = 2, .isPrimary = true}};

// Builds an on-screen window owned by pid 100 by default. stackIndex sets the front-to-back order,
// while alpha, layer and pid drive the traits that the filter and the scores look at.
WindowInfo window(std::uint32_t id, Rect bounds, std::int64_t stackIndex, double alpha = 1,
                  std::int64_t layer = 0, std::int32_t pid = 100) {
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.ownerName = "App";
    w.title = "Window " + std::to_string(id);
    w.bounds = bounds;
    w.layer = layer;
    w.alpha = alpha;
    w.isOnScreen = true;
    w.stackIndex = stackIndex;
    return w;
}

// Ranks against mainDisplay with the balanced preference, a filter that hides nothing and no known
// owners, unless a test passes others.
CandidateResult rank(const std::vector<WindowInfo>& windows, Point point,
                     RankingPreference preference = RankingPreference::balanced,
                     CandidateFilter filter = CandidateFilter::all,
                     const std::unordered_map<std::int32_t, OwnerTraits>& owners = {}) {
    return CandidateRanker::rank(windows, point, mainDisplay, owners, filter, preference);
}

// Reduces candidates to their window ids, in result order, for compact comparison.
std::vector<std::uint32_t> idsOf(const std::vector<Candidate>& candidates) {
    std::vector<std::uint32_t> ids;
    for (const auto& c : candidates) {
        ids.push_back(c.window.id);
    }
    return ids;
}

} // namespace

// Containment is half-open: a window holds points on its left and top edges but not on its right
// and bottom ones. A window of zero width therefore holds no point, and x = 1920 lies outside even
// the full-display window.
TEST(CandidateRanker, PointsOnEdgesFollowHalfOpenContainment) {
    const std::vector<WindowInfo> windows{window(1, Rect(100, 100, 200, 200), 0),
                                          window(2, Rect(100, 100, 0, 200), 1),
                                          window(3, Rect(0, 0, 1920, 1080), 2)};
    struct Case {
        Point point;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {{100, 100}, {1, 3}},                        // left and top edges select
        {{300, 150}, {3}},                           // right edge does not
        {{150, 300}, {3}},                           // bottom edge does not
        {{299.9, 299.9}, {1, 3}}, {{1920, 500}, {}}, // off the desktop
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(rank(windows, c.point).candidates), c.ids) << c.point.x << "," << c.point.y;
    }
}

// With no window at the point the list is empty and nothing is suggested, but the query point is
// still returned.
TEST(CandidateRanker, NothingUnderThePoint) {
    CandidateResult result = rank({window(1, Rect(0, 0, 10, 10), 0)}, {500, 500});
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_FALSE(result.suggestedIndex);
    EXPECT_FALSE(result.suggested());
    EXPECT_EQ(result.point, (Point{500, 500}));
}

// Candidates are sorted by stackIndex with a stable sort, so windows 2 and 3, both at 2, keep
// their input order. Each depth is the position after sorting, not the stackIndex itself.
TEST(CandidateRanker, OrdersByStackIndexKeepingInputOrderOnTies) {
    const std::vector<WindowInfo> windows{
        window(1, Rect(0, 0, 500, 500), 5), window(2, Rect(0, 0, 400, 400), 2),
        window(3, Rect(0, 0, 300, 300), 2), window(4, Rect(0, 0, 200, 200), 0)};
    CandidateResult result = rank(windows, {10, 10});
    EXPECT_EQ(idsOf(result.candidates), (std::vector<std::uint32_t>{4, 2, 3, 1}));
    for (std::size_t i = 0; i < result.candidates.size(); ++i) {
        EXPECT_EQ(result.candidates[i].depth, static_cast<std::int64_t>(i));
    }
}

// The 400 × 300 window behind the small one covers about 5.8 % of the display. Its 102.19 is 100,
// plus a size bonus of about 6.19, less 4 for the one window in front. That bonus exceeds the 5 a
// tenth of the display earns, since the window is smaller still.
TEST(CandidateRanker, BalancedWorkedExample) {
    const std::vector<WindowInfo> windows{window(1, Rect(150, 150, 100, 100), 0),
                                          window(2, Rect(100, 100, 400, 300), 1)};
    CandidateResult result = rank(windows, {200, 200});
    ASSERT_EQ(result.candidates.size(), 2u);
    const Candidate& document = result.candidates[1];
    EXPECT_NEAR(document.score, 102.19, 0.005);
    EXPECT_EQ(document.reasons,
              (Reasons{"Smaller than its display (specific target)", "Behind 1 other window at this point"}));
    EXPECT_EQ(document.category, WindowCategory::regular);
    // It has no twin at the point, so its count is 1, itself.
    EXPECT_EQ(document.duplicateCount, 1);
}

TEST(CandidateRanker, TransparentOverlayInFrontOfADocument) {
    WindowInfo overlay = window(1, Rect(0, 0, 1920, 972), 0, 0); // 90 % of the display
    overlay.title = std::nullopt;
    const std::vector<WindowInfo> windows{overlay, window(2, Rect(200, 200, 800, 600), 1)};

    CandidateResult offered = rank(windows, {500, 500}, RankingPreference::balanced, CandidateFilter::all);
    ASSERT_EQ(offered.candidates.size(), 2u);
    // At depth 0 there is no depth cost, so 28 is the transparent base less the penalty for
    // covering most of the display. The document, 800 × 600 or about 23 % of the display, scores
    // 100 plus a bonus near 3.18, less 4 for depth, which gives 99.18, and it is suggested.
    EXPECT_DOUBLE_EQ(offered.candidates[0].score, 28);
    EXPECT_EQ(offered.candidates[0].reasons,
              (Reasons{"Fully transparent (alpha 0)", "Covers most of the display"}));
    EXPECT_EQ(offered.candidates[0].category, WindowCategory::overlay);
    EXPECT_NEAR(offered.candidates[1].score, 99.18, 0.005);
    EXPECT_EQ(offered.suggestedIndex, 1);
    EXPECT_EQ(offered.hiddenCount(), 0);

    // Hiding transparent windows keeps the overlay in the list at depth 0. suggestedIndex still
    // indexes the full list, while visible() and hiddenCount() reflect the filter.
    CandidateResult hidden =
        rank(windows, {500, 500}, RankingPreference::balanced, CandidateFilter{true, false, true});
    ASSERT_EQ(hidden.candidates.size(), 2u);
    EXPECT_TRUE(hidden.candidates[0].hiddenByFilter);
    EXPECT_EQ(hidden.candidates[0].depth, 0);
    EXPECT_FALSE(hidden.candidates[1].hiddenByFilter);
    EXPECT_EQ(hidden.candidates[1].depth, 1);
    EXPECT_EQ(hidden.suggestedIndex, 1);
    EXPECT_EQ(hidden.hiddenCount(), 1);
    EXPECT_EQ(idsOf(hidden.visible()), (std::vector<std::uint32_t>{2}));
    ASSERT_TRUE(hidden.suggested());
    EXPECT_EQ(hidden.suggested()->window.id, 2u);
}

// Pid 7 is a known owner whose first trait flag marks it as a system component. Only the three
// filtered traits can hide a window: alpha 0 or below counts as transparent, but alpha 0.05 is the
// separate nearly-transparent trait, which no switch hides, and a pid missing from the map is not
// system.
TEST(CandidateRanker, FilterHidesByTrait) {
    const CandidateFilter none{false, false, false};
    const std::unordered_map<std::int32_t, OwnerTraits> owners{{7, OwnerTraits{true, false}}};
    struct Case {
        const char* name;
        WindowInfo window;
        CandidateFilter filter;
        bool hidden;
    };
    const Case cases[] = {
        {"desktop hidden", window(1, Rect(0, 0, 1920, 1080), 0, 1, WindowLevel::desktop), none, true},
        {"desktop offered",
         window(1, Rect(0, 0, 1920, 1080), 0, 1, WindowLevel::desktop),
         {false, false, true},
         false},
        {"system hidden", window(1, Rect(0, 0, 300, 300), 0, 1, 0, 7), none, true},
        {"system offered", window(1, Rect(0, 0, 300, 300), 0, 1, 0, 7), {true, false, false}, false},
        {"transparent hidden", window(1, Rect(0, 0, 300, 300), 0, 0), none, true},
        {"negative alpha counts as transparent", window(1, Rect(0, 0, 300, 300), 0, -1), none, true},
        {"nearly transparent is never hidden", window(1, Rect(0, 0, 300, 300), 0, 0.05), none, false},
        {"unknown pid is not system", window(1, Rect(0, 0, 300, 300), 0, 1, 0, 8), none, false},
    };
    for (const auto& c : cases) {
        // With a single candidate, it is suggested exactly when it is not hidden.
        CandidateResult result = rank({c.window}, {10, 10}, RankingPreference::balanced, c.filter, owners);
        ASSERT_EQ(result.candidates.size(), 1u) << c.name;
        EXPECT_EQ(result.candidates[0].hiddenByFilter, c.hidden) << c.name;
        EXPECT_EQ(result.suggestedIndex.has_value(), !c.hidden) << c.name;
        EXPECT_EQ(result.hiddenCount(), c.hidden ? 1 : 0) << c.name;
    }
}

// Both desktop and desktop-icon levels carry the desktop trait. Excluding desktop therefore hides
// everything and leaves no suggestion, rather than falling back to a hidden candidate.
TEST(CandidateRanker, AllCandidatesHidden) {
    const std::vector<WindowInfo> windows{window(1, Rect(0, 0, 1920, 1080), 0, 1, WindowLevel::desktopIcon),
                                          window(2, Rect(0, 0, 1920, 1080), 1, 1, WindowLevel::desktop)};
    CandidateResult result =
        rank(windows, {10, 10}, RankingPreference::balanced, CandidateFilter{true, true, false});
    ASSERT_EQ(result.candidates.size(), 2u);
    EXPECT_FALSE(result.suggestedIndex);
    EXPECT_EQ(result.hiddenCount(), 2);
    EXPECT_TRUE(result.visible().empty());
}

TEST(CandidateRanker, EqualScoresKeepTheFrontMost) {
    // Under frontmost: 60 for the nearly transparent front window, 100 − 40
    // for the opaque window two places behind it.
    const std::vector<WindowInfo> windows{window(1, Rect(0, 0, 300, 300), 0, 0.05),
                                          window(2, Rect(0, 0, 1920, 1080), 1, 1, WindowLevel::desktop),
                                          window(3, Rect(0, 0, 500, 500), 2)};
    // A tie keeps the earlier candidate, since a later one must beat it by more than a small
    // tolerance.
    CandidateResult result = rank(windows, {10, 10}, RankingPreference::frontmost);
    ASSERT_EQ(result.candidates.size(), 3u);
    EXPECT_EQ(result.candidates[0].score, result.candidates[2].score);
    EXPECT_EQ(result.suggestedIndex, 0);
}

TEST(CandidateRanker, LaterCandidateMustWinByMoreThanTolerance) {
    // Under smallest the back window (1000 × 1000, depth 1) outscores the
    // front one by `margin` when the front is 10^(0.05 + margin / 10) times
    // larger.
    struct Case {
        double margin;
        std::int64_t suggested;
    };
    // As the smallest cases below show, a window under smallest scores 100 − 10·log10(area) − 0.5
    // per depth. The front window has area 10^(6.05 + m/10) and scores 39.5 − m, while the back
    // one scores 100 − 60 − 0.5 = 39.5, so the back leads by exactly m. A lead of 5e-10 is not
    // enough and 2e-9 is, so the tolerance lies between them.
    const Case cases[] = {{5e-10, 0}, {2e-9, 1}, {-1e-3, 0}, {1e-3, 1}};
    for (const auto& c : cases) {
        double frontWidth = 1000 * std::pow(10.0, 0.05 + c.margin / 10);
        const std::vector<WindowInfo> windows{window(1, Rect(0, 0, frontWidth, 1000), 0),
                                              window(2, Rect(0, 0, 1000, 1000), 1)};
        CandidateResult result = rank(windows, {10, 10}, RankingPreference::smallest);
        ASSERT_EQ(result.candidates.size(), 2u);
        // The allowed error is smaller than any margin tested, so the scores themselves confirm
        // the setup before the suggestion is checked.
        EXPECT_NEAR(result.candidates[1].score - result.candidates[0].score, c.margin, 1e-11) << c.margin;
        EXPECT_EQ(result.suggestedIndex, c.suggested) << c.margin;
    }
}

TEST(CandidateRanker, PreferencesChooseDifferently) {
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        RankingPreference preference;
        std::vector<double> scores;
        std::int64_t suggested;
    };
    // Under frontmost each depth costs 20. A transparent front window at 40 loses to an opaque one
    // behind it at 100 − 20 = 80, while an opaque front window at 100 wins. Under smallest the
    // 1000 × 800 front window scores 100 − 10·log10(800000), about 40.97, and the 100 × 100 window
    // behind scores 100 − 40 − 0.5 = 59.5, so it is suggested.
    const Case cases[] = {
        {"frontmost: transparent front loses",
         {window(1, Rect(0, 0, 300, 300), 0, 0), window(2, Rect(0, 0, 500, 500), 1)},
         RankingPreference::frontmost,
         {40, 80},
         1},
        {"frontmost: opaque front wins",
         {window(1, Rect(0, 0, 300, 300), 0), window(2, Rect(0, 0, 500, 500), 1)},
         RankingPreference::frontmost,
         {100, 80},
         0},
        {"smallest: small window behind a large one wins",
         {window(1, Rect(0, 0, 1000, 800), 0), window(2, Rect(0, 0, 100, 100), 1)},
         RankingPreference::smallest,
         {100 - 10 * std::log10(800000.0), 59.5},
         1},
    };
    for (const auto& c : cases) {
        CandidateResult result = rank(c.windows, {10, 10}, c.preference);
        ASSERT_EQ(result.candidates.size(), c.scores.size()) << c.name;
        for (std::size_t i = 0; i < c.scores.size(); ++i) {
            EXPECT_NEAR(result.candidates[i].score, c.scores[i], 1e-9) << c.name << " #" << i;
        }
        EXPECT_EQ(result.suggestedIndex, c.suggested) << c.name;
    }
    // Under smallest the reasons give the area in whole units and, for the back window, a shorter
    // behind reason than the other preferences use.
    CandidateResult smallest = rank(cases[2].windows, {10, 10}, RankingPreference::smallest);
    EXPECT_NEAR(smallest.candidates[0].score, 40.97, 0.005);
    EXPECT_EQ(smallest.candidates[0].reasons, (Reasons{"Area 800000 px\u00B2"}));
    EXPECT_EQ(smallest.candidates[1].reasons, (Reasons{"Area 10000 px\u00B2", "Behind 1 other window"}));
}

TEST(CandidateRanker, BehindReasonsCountTheWindowsInFront) {
    std::vector<WindowInfo> windows;
    // Window i + 1 is 300 + 100·i units square at stackIndex i, so all four hold the point and
    // keep their input order.
    for (std::uint32_t i = 0; i < 4; ++i) {
        windows.push_back(window(i + 1, Rect(0, 0, 300 + 100 * i, 300 + 100 * i), i));
    }
    struct Case {
        RankingPreference preference;
        const char* depth1;
        const char* depth3;
        double costPerDepth;
    };
    // The per-depth costs are 4 for balanced, 20 for frontmost and 0.5 for smallest. Only smallest
    // drops "at this point" from its behind reason, and one window in front takes the singular.
    const Case cases[] = {
        {RankingPreference::balanced, "Behind 1 other window at this point",
         "Behind 3 other windows at this point", 4},
        {RankingPreference::frontmost, "Behind 1 other window at this point",
         "Behind 3 other windows at this point", 20},
        {RankingPreference::smallest, "Behind 1 other window", "Behind 3 other windows", 0.5},
    };
    for (const auto& c : cases) {
        CandidateResult result = rank(windows, {10, 10}, c.preference);
        ASSERT_EQ(result.candidates.size(), 4u);
        EXPECT_EQ(result.candidates[1].reasons.back(), c.depth1) << rawValue(c.preference);
        EXPECT_EQ(result.candidates[3].reasons.back(), c.depth3) << rawValue(c.preference);
        // The depth cost is the only difference between a window's score at
        // depth 3 and the same window scored at depth 0.
        auto [atFront, reasons] =
            CandidateRanker::score(windows[3], result.candidates[3].traits, 0, mainDisplay, c.preference);
        EXPECT_NEAR(atFront - result.candidates[3].score, 3 * c.costPerDepth, 1e-9) << rawValue(c.preference);
    }
}

// Under frontmost at depth 0 the base score depends only on traits: 100 when opaque, 60 when
// nearly transparent and 40 when transparent. Being a desktop element takes 80 more, giving 20,
// −20 and −40. Alpha in a reason is rounded to at most two decimals, so 0.056 shows as 0.06, and
// the desktop reason comes before a transparency one.
TEST(CandidateRankerScore, BaseScoreAndReasons) {
    const WindowInfo plain = window(1, Rect(0, 0, 400, 300), 0);
    const WindowTraits desktop = WindowTraits::desktop;
    const WindowTraits transparent = WindowTraits::transparent;
    const WindowTraits nearly = WindowTraits::nearlyTransparent;
    const std::string desktopReason = "Desktop element (wallpaper or desktop icons)";
    struct Case {
        WindowTraits traits;
        double alpha;
        double score;
        Reasons reasons;
    };
    const Case cases[] = {
        {{}, 1, 100, {"Front-most window at this point"}},
        {nearly, 0.05, 60, {"Nearly transparent (alpha 0.05)"}},
        {nearly, 0.056, 60, {"Nearly transparent (alpha 0.06)"}},
        {transparent, 0, 40, {"Fully transparent (alpha 0)"}},
        {desktop, 1, 20, {desktopReason}},
        {desktop | nearly, 0.05, -20, {desktopReason, "Nearly transparent (alpha 0.05)"}},
        {desktop | transparent, 0, -40, {desktopReason, "Fully transparent (alpha 0)"}},
    };
    for (const auto& c : cases) {
        WindowInfo w = plain;
        w.alpha = c.alpha;
        auto [score, reasons] =
            CandidateRanker::score(w, c.traits, 0, mainDisplay, RankingPreference::frontmost);
        EXPECT_DOUBLE_EQ(score, c.score) << c.traits.rawValue;
        EXPECT_EQ(reasons, c.reasons) << c.traits.rawValue;
    }
}

// Balanced adjustments on an opaque window at depth 0: covering the whole display costs 10 at
// level 0 and 30 at level 25, and a system owner costs 25. A window smaller than the display earns
// a bonus of 5 at a tenth of its area, capped at 15. A 1 × 1 window loses 50 for near-zero size
// yet still takes the full bonus, so it scores 100 − 50 + 15 = 65.
TEST(CandidateRankerScore, BalancedAdjustments) {
    struct Case {
        const char* name;
        WindowInfo window;
        OwnerTraits owner;
        double score;
        Reasons reasons;
    };
    const Case cases[] = {
        {"70 % of the display: no bonus, no penalty",
         window(1, Rect(0, 0, 1920, 756), 0),
         {},
         100,
         {"Front-most window at this point"}},
        {"whole display at level 0",
         window(1, Rect(0, 0, 1920, 1080), 0),
         {},
         90,
         {"Covers the whole display"}},
        {"whole display at level 25",
         window(1, Rect(0, 0, 1920, 1080), 0, 1, 25),
         {},
         70,
         {"Covers the whole display"}},
        {"system owner",
         window(1, Rect(0, 0, 1920, 756), 0),
         {true, false},
         75,
         {"Owned by a macOS system component"}},
        {"bonus capped at 15",
         window(1, Rect(0, 0, 10, 10), 0),
         {},
         115,
         {"Smaller than its display (specific target)"}},
        {"a tenth of the display earns 5",
         window(1, Rect(0, 0, 192, 1080), 0),
         {},
         105,
         {"Smaller than its display (specific target)"}},
        {"1 × 1 window",
         window(1, Rect(0, 0, 1, 1), 0),
         {},
         65,
         {"Zero or near-zero size", "Smaller than its display (specific target)"}},
    };
    for (const auto& c : cases) {
        // Traits here come from WindowClassifier, so these cases also depend on its rules for
        // size, level and owner. The macOS wording supplies the system-owner text.
        WindowTraits traits = WindowClassifier::traits(c.window, c.owner, mainDisplay);
        auto [score, reasons] = CandidateRanker::score(c.window, traits, 0, mainDisplay,
                                                       RankingPreference::balanced, PlatformWording::macOS());
        EXPECT_NEAR(score, c.score, 1e-9) << c.name;
        EXPECT_EQ(reasons, c.reasons) << c.name;
    }
    // Without displays the specific-target bonus is skipped.
    auto [score, reasons] =
        CandidateRanker::score(window(1, Rect(0, 0, 10, 10), 0), {}, 0, {}, RankingPreference::balanced);
    EXPECT_EQ(score, 100);
    EXPECT_EQ(reasons, (Reasons{"Front-most window at this point"}));
}

// Under smallest a window scores 100 − 10·log10 of its area. An area below 1, including zero
// width, is counted as 1 and costs 50 for near-zero size, so both such windows score 50. The area
// 110.25 is shown rounded to 110, and an area of 1e20 scores −100 and is written out in full
// digits rather than in exponent form.
TEST(CandidateRankerScore, SmallestAreaReason) {
    struct Case {
        Rect bounds;
        double score;
        Reasons reasons;
    };
    const Case cases[] = {
        {Rect(0, 0, 1, 1), 50, {"Zero or near-zero size", "Area 1 px\u00B2"}},
        {Rect(0, 0, 0, 10), 50, {"Zero or near-zero size", "Area 1 px\u00B2"}},
        {Rect(0, 0, 10.5, 10.5), 100 - 10 * std::log10(110.25), {"Area 110 px\u00B2"}},
        {Rect(0, 0, 1e10, 1e10), 100 - 200, {"Area 100000000000000000000 px\u00B2"}},
    };
    for (const auto& c : cases) {
        WindowInfo w = window(1, c.bounds, 0);
        auto [score, reasons] = CandidateRanker::score(w, {}, 0, mainDisplay, RankingPreference::smallest);
        EXPECT_NEAR(score, c.score, 1e-9) << c.bounds.sizeText();
        EXPECT_EQ(reasons, c.reasons) << c.bounds.sizeText();
    }
    // The original platform measures in points.
    auto [score, reasons] = CandidateRanker::score(window(1, Rect(0, 0, 10.5, 10.5), 0), {}, 0, mainDisplay,
                                                   RankingPreference::smallest, PlatformWording::macOS());
    // Only the unit in the area reason changes with the platform wording.
    EXPECT_EQ(reasons, (Reasons{"Area 110 pt\u00B2"}));
}

// Twins are candidates under the point that share an owner pid and, in these cases, identical
// bounds. Windows 1 and 2 share pid 100 and count 2 each, window 3 matches them in bounds but not
// in pid, and window 5 is alone under pid 300.
TEST(CandidateRanker, TwinsUnderThePointShareACount) {
    const std::vector<WindowInfo> windows{
        window(1, Rect(0, 0, 400, 300), 0), window(2, Rect(0, 0, 400, 300), 1),
        window(3, Rect(0, 0, 400, 300), 2, 1, 0, 200), window(4, Rect(0, 0, 400, 300), 3, 1, 0, 200),
        window(5, Rect(0, 0, 400, 300), 4, 1, 0, 300)};
    // Window 4 is not under the point, so window 3 has no twin there.
    std::vector<WindowInfo> shifted = windows;
    shifted[3].bounds = Rect(500, 500, 400, 300);
    CandidateResult result = rank(shifted, {10, 10});
    ASSERT_EQ(result.candidates.size(), 4u);
    std::vector<std::int64_t> counts;
    for (const auto& c : result.candidates) {
        counts.push_back(c.duplicateCount);
    }
    EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 2, 1, 1}));
}

// Equality compares the point, the suggested index and every candidate field exactly, with no
// tolerance on scores, so a change of 1e-12 is detected. Equal candidates also hash equally.
TEST(CandidateResult, EqualityAndDerivedValues) {
    const std::vector<WindowInfo> windows{window(1, Rect(0, 0, 300, 300), 0, 0),
                                          window(2, Rect(0, 0, 500, 500), 1)};
    CandidateResult a =
        rank(windows, {10, 10}, RankingPreference::balanced, CandidateFilter{true, false, true});
    CandidateResult b =
        rank(windows, {10, 10}, RankingPreference::balanced, CandidateFilter{true, false, true});
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Candidate>{}(a.candidates[0]), std::hash<Candidate>{}(b.candidates[0]));

    CandidateResult moved = b;
    moved.point.x += 1;
    EXPECT_NE(a, moved);
    CandidateResult unsuggested = b;
    unsuggested.suggestedIndex = std::nullopt;
    EXPECT_NE(a, unsuggested);
    CandidateResult rescored = b;
    rescored.candidates[1].score += 1e-12;
    EXPECT_NE(a, rescored);
    CandidateResult shorter = b;
    shorter.candidates.pop_back();
    EXPECT_NE(a, shorter);

    // suggested() checks the index against the list and yields nothing when it is out of range.
    CandidateResult outOfRange = b;
    outOfRange.suggestedIndex = 5;
    EXPECT_FALSE(outOfRange.suggested());
}

// The JSON members use the include names and come out in alphabetical key order. Decoding throws
// when any of the three is missing instead of assuming a value.
TEST(CandidateFilter, CodingRequiresAllKeys) {
    const CandidateFilter filter{true, false, true};
    nlohmann::json j = filter;
    EXPECT_EQ(j.dump(), "{\"includeDesktop\":true,\"includeSystem\":true,\"includeTransparent\":false}");
    EXPECT_EQ(j.get<CandidateFilter>(), filter);
    EXPECT_EQ(CandidateFilter::all, (CandidateFilter{true, true, true}));
    for (const char* key : {"includeSystem", "includeTransparent", "includeDesktop"}) {
        nlohmann::json missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<CandidateFilter>(), nlohmann::json::exception) << key;
    }
}

// Raw values are case-sensitive. rankingPreferenceFromRawValue yields nothing for a capitalised
// name, while the JSON conversion throws for an unknown string.
TEST(RankingPreference, RawValuesLabelsAndCoding) {
    struct Case {
        RankingPreference preference;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {RankingPreference::balanced, "balanced", "Balanced (recommended)"},
        {RankingPreference::frontmost, "frontmost", "Front-most window"},
        {RankingPreference::smallest, "smallest", "Smallest window"},
    };
    ASSERT_EQ(allRankingPreferences.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allRankingPreferences[i], c.preference);
        EXPECT_EQ(rawValue(c.preference), c.raw);
        EXPECT_EQ(label(c.preference), c.label);
        EXPECT_EQ(rankingPreferenceFromRawValue(c.raw), c.preference);
        nlohmann::json j = c.preference;
        EXPECT_EQ(j, c.raw);
        EXPECT_EQ(j.get<RankingPreference>(), c.preference);
    }
    EXPECT_FALSE(rankingPreferenceFromRawValue("Balanced"));
    EXPECT_THROW(nlohmann::json("nearest").get<RankingPreference>(), nlohmann::json::exception);
}
