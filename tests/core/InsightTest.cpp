/*
 * Tests the insight engine. Each test builds an InsightContext around a window that raises
 * nothing, changes one or a few fields, and checks which insights come back, in what order, and
 * with which message and symbol. plainWindow supplies the quiet window. contextFor wraps it with
 * one display, a snapshot and available titles. kinds and find pick apart the result. The last two
 * tests cover the Kind raw-value names, the JSON round trip, and equality of messages that are
 * canonically equivalent in Unicode.
 */
#include "core/Insight.h"
#include "core/PlatformWording.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;
using Kind = Insight::Kind;

namespace {

// The insights in the original platform's wording.
std::vector<Insight> originalInsights(const InsightContext& context) {
    // Every engine test uses the macOS wording table, so each expected sentence below is that
    // table's text with its values filled in.
    return InsightEngine::insights(context, PlatformWording::macOS());
}

// This is the only display in every context, spanning 1920 × 1080 points from the origin. A window
// with exactly these bounds covers it. A window at x=1800 with width 200 ends at 2000, past the
// right edge at 1920.
const DisplayInfo mainDisplay{1, "Built-in", Rect(0, 0, 1920, 1080), 2.0, true};

// An opaque, titled, on-screen window at level 0 that raises no insight.
WindowInfo plainWindow(std::uint32_t id = 7, std::int32_t pid = 500, Rect bounds = Rect(100, 100, 800, 600)) {
    // Fields not set here keep WindowInfo's defaults, and the tests rely on them raising nothing.
    // The default bounds 100,100,800,600 lie well inside the display and are far from small.
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.ownerName = "Notes";
    w.title = "Shopping list";
    w.bounds = bounds;
    w.isOnScreen = true;
    return w;
}

InsightContext contextFor(const WindowInfo& window, std::vector<WindowInfo> all = {}) {
    InsightContext c;
    c.window = window;
    // Without a list, the snapshot holds only the inspected window, so it has no twin. A list
    // passed in replaces the snapshot entirely and need not contain the inspected window.
    c.allWindows = all.empty() ? std::vector<WindowInfo>{window} : std::move(all);
    c.displays = {mainDisplay};
    c.ownerName = "Notes";
    // Available titles select the plain "no title" sentence rather than the one that mentions the
    // permission.
    c.titlesAvailable = true;
    return c;
}

// Keeps the engine's emission order, so comparing the result against a vector also checks the
// order.
std::vector<Kind> kinds(const std::vector<Insight>& insights) {
    std::vector<Kind> out;
    for (const Insight& i : insights)
        out.push_back(i.kind);
    return out;
}

// Returns the first insight of the kind. An empty optional tests false, which the EXPECT_FALSE
// checks below rely on.
std::optional<Insight> find(const std::vector<Insight>& insights, Kind kind) {
    for (const Insight& i : insights) {
        if (i.kind == kind)
            return i;
    }
    return std::nullopt;
}

} // namespace

TEST(InsightEngine, PlainWindowHasNoInsights) {
    EXPECT_TRUE(originalInsights(contextFor(plainWindow())).empty());
}

TEST(InsightEngine, IdenticalBoundsNamesTheTwinCount) {
    // A Y of 80.5 shows that half points are printed as written, not rounded to whole points.
    const Rect bounds(100, 80.5, 400, 300);
    WindowInfo a = plainWindow(1, 500, bounds);
    WindowInfo b = plainWindow(2, 500, bounds);
    b.stackIndex = 1;
    // Window c is 0.1 point off on both axes and still counts as a twin. At half-point resolution,
    // 100.1 and 100 fall together, and so do 80.6 and 80.5.
    WindowInfo c = plainWindow(3, 500, Rect(100.1, 80.6, 400, 300)); // rounds to the same half points
    c.stackIndex = 2;

    // With exactly two twins the count is spelled out as "Two". With three it is printed as the
    // digit 3.
    auto two = originalInsights(contextFor(a, {a, b}));
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two.front(),
              (Insight{Kind::identicalBounds,
                       "Two windows from Notes occupy identical screen coordinates (X=100, Y=80.5, "
                       "400 \u00D7 300).",
                       "square.on.square"}));

    auto three = originalInsights(contextFor(b, {a, b, c}));
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(three.front().message,
              "3 windows from Notes occupy identical screen coordinates (X=100, Y=80.5, 400 \u00D7 300).");

    // The coordinates printed are the inspected window's own.
    auto ofC = originalInsights(contextFor(c, {a, b, c}));
    // The group is the same as before, but the message prints c's unrounded X=100.1 and Y=80.6.
    ASSERT_FALSE(ofC.empty());
    EXPECT_EQ(ofC.front().message,
              "3 windows from Notes occupy identical screen coordinates (X=100.1, Y=80.6, 400 \u00D7 300).");
}

TEST(InsightEngine, IdenticalBoundsNeedsTwinsOfTheSameProcessInTheSnapshot) {
    const Rect bounds(100, 80, 400, 300);
    WindowInfo a = plainWindow(1, 500, bounds);
    WindowInfo otherProcess = plainWindow(2, 501, bounds);
    WindowInfo twin = plainWindow(3, 500, bounds);

    // Equal bounds in another process (pid 501) do not form a group.
    EXPECT_FALSE(find(originalInsights(contextFor(a, {a, otherProcess})), Kind::identicalBounds));
    // A window missing from its snapshot has no group, even when others are twins.
    WindowInfo b = plainWindow(4, 500, bounds);
    // Window a is absent from this snapshot, so it gets no identicalBounds insight, even though
    // twin and b share its bounds and pid.
    EXPECT_FALSE(find(originalInsights(contextFor(a, {twin, b})), Kind::identicalBounds));
}

TEST(InsightEngine, OverlapAtPoint) {
    struct Case {
        std::optional<std::int64_t> windowsAtPoint;
        bool applies;
    };
    // An absent count, 0 and 1 raise nothing. Any count of 2 or more raises overlapAtPoint.
    const Case cases[] = {{std::nullopt, false}, {0, false}, {1, false}, {2, true}, {4, true}};
    for (const Case& c : cases) {
        InsightContext context = contextFor(plainWindow());
        context.windowsAtPoint = c.windowsAtPoint;
        auto overlap = find(originalInsights(context), Kind::overlapAtPoint);
        // In the failure output, the absent case is labelled -1.
        EXPECT_EQ(overlap.has_value(), c.applies) << c.windowsAtPoint.value_or(-1);
        if (overlap) {
            EXPECT_EQ(overlap->message,
                      std::to_string(*c.windowsAtPoint) +
                          " windows overlap at the inspected point. Bounds overlap does not mean "
                          "every window is visible or receives clicks there.");
            EXPECT_EQ(overlap->symbol, "square.3.layers.3d");
        }
    }
}

TEST(InsightEngine, NoTitleSentenceDependsOnTitlePermission) {
    // A missing title and a title of only whitespace both count as no title.
    for (auto title : {std::optional<std::string>(), std::optional<std::string>(" \t\n")}) {
        WindowInfo w = plainWindow();
        w.title = title;
        InsightContext context = contextFor(w);

        context.titlesAvailable = true;
        auto available = find(originalInsights(context), Kind::noTitle);
        ASSERT_TRUE(available);
        EXPECT_EQ(available->message,
                  "This window has no title. Many panels and helper windows are untitled on purpose.");
        EXPECT_EQ(available->symbol, "textformat.alt");

        // With titles withheld, the same insight is raised with a sentence that names the
        // permission instead.
        context.titlesAvailable = false;
        auto withheld = find(originalInsights(context), Kind::noTitle);
        ASSERT_TRUE(withheld);
        EXPECT_EQ(withheld->message,
                  "This window has no available title. This may be intentional or related to "
                  "macOS privacy permissions (Screen Recording).");
    }
}

TEST(InsightEngine, SingleKindMessages) {
    struct Case {
        const char* name;
        WindowInfo window;
        Insight expected;
    };
    // Applies one change to a fresh plain window, so each case differs from the quiet window in a
    // single field.
    auto with = [](auto change) {
        WindowInfo w = plainWindow();
        change(w);
        return w;
    };
    // Size is measured by absolute value: Rect(320, 315.5, -20, -15.5) reports 20 × 15.5. Alpha
    // prints with two decimals, so 0.0999 shows as 0.10. Zero and negative alpha share the fully
    // transparent sentence. Layers 5 and -7 are unusual. Bounds equal to the display raise
    // coversDisplay.
    const Case cases[] = {
        {"small",
         with([](WindowInfo& w) { w.bounds = Rect(300, 300, 20, 15.5); }),
         {Kind::small, "This window is unusually small (20 \u00D7 15.5 points).",
          "arrow.down.right.and.arrow.up.left"}},
        {"small, negative size",
         with([](WindowInfo& w) { w.bounds = Rect(320, 315.5, -20, -15.5); }),
         {Kind::small, "This window is unusually small (20 \u00D7 15.5 points).",
          "arrow.down.right.and.arrow.up.left"}},
        {"beyond displays",
         with([](WindowInfo& w) { w.bounds = Rect(1800, 500, 200, 300); }),
         {Kind::beyondDisplays, "This window extends beyond the available display area.",
          "arrow.up.left.and.arrow.down.right"}},
        {"nearly transparent",
         with([](WindowInfo& w) { w.alpha = 0.05; }),
         {Kind::transparent, "This window is nearly transparent (alpha 0.05).", "circle.dotted"}},
        {"nearly transparent, rounded",
         with([](WindowInfo& w) { w.alpha = 0.0999; }),
         {Kind::transparent, "This window is nearly transparent (alpha 0.10).", "circle.dotted"}},
        {"fully transparent",
         with([](WindowInfo& w) { w.alpha = 0; }),
         {Kind::transparent,
          "This window is fully transparent (alpha 0): it may be invisible even when on screen.",
          "circle.dotted"}},
        {"negative alpha",
         with([](WindowInfo& w) { w.alpha = -1; }),
         {Kind::transparent,
          "This window is fully transparent (alpha 0): it may be invisible even when on screen.",
          "circle.dotted"}},
        {"unusual level",
         with([](WindowInfo& w) { w.layer = 5; }),
         {Kind::unusualLevel, "This window uses an unusual window layer (5).", "square.stack.3d.up"}},
        {"unusual negative level",
         with([](WindowInfo& w) { w.layer = -7; }),
         {Kind::unusualLevel, "This window uses an unusual window layer (-7).", "square.stack.3d.up"}},
        {"off screen",
         with([](WindowInfo& w) { w.isOnScreen = false; }),
         {Kind::offScreen,
          "macOS reports this window as not on screen (minimised, hidden, in another Space, or not drawn).",
          "rectangle.dashed"}},
        {"covers display",
         with([](WindowInfo& w) { w.bounds = Rect(0, 0, 1920, 1080); }),
         {Kind::coversDisplay, "This window covers an entire display.", "rectangle.inset.filled"}},
    };
    for (const Case& c : cases) {
        // Each case must yield exactly one insight, so the change triggers no second kind.
        EXPECT_EQ(originalInsights(contextFor(c.window)), std::vector<Insight>{c.expected}) << c.name;
    }
}

TEST(InsightEngine, NamedLevelsAndOpaqueWindowsRaiseNothing) {
    // These layers are treated as named levels and raise nothing, unlike 5 or -7 above.
    for (std::int64_t layer : {0, 3, 8, 25, 101}) {
        WindowInfo w = plainWindow();
        w.layer = layer;
        EXPECT_TRUE(originalInsights(contextFor(w)).empty()) << layer;
    }
    WindowInfo w = plainWindow();
    // An alpha of exactly 0.1 is not nearly transparent, while 0.0999 is.
    w.alpha = 0.1;
    EXPECT_TRUE(originalInsights(contextFor(w)).empty());
}

TEST(InsightEngine, BackgroundOwnerOnlyForOnScreenNonDesktopWindows) {
    WindowInfo onScreen = plainWindow();
    InsightContext context = contextFor(onScreen);
    context.owner.isBackground = true;
    auto background = find(originalInsights(context), Kind::backgroundOwner);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->message,
              "This window belongs to a background application (one without a Dock icon).");
    EXPECT_EQ(background->symbol, "eye.slash");

    WindowInfo desktop = plainWindow();
    // A window at the desktop level never gets the background-owner insight.
    desktop.layer = WindowLevel::desktop;
    context.window = desktop;
    EXPECT_FALSE(find(originalInsights(context), Kind::backgroundOwner));

    WindowInfo hidden = plainWindow();
    hidden.isOnScreen = false;
    context.window = hidden;
    // An off-screen window drops the background insight and keeps only offScreen.
    EXPECT_EQ(kinds(originalInsights(context)), std::vector<Kind>{Kind::offScreen});

    // A pid the window only claims (a client over the network) names no
    // known owner: it is not said to be a background one.
    WindowInfo claimed = plainWindow();
    // With a claimed pid, a background owner in the context raises nothing.
    claimed.ownerPIDClaimed = true;
    context.window = claimed;
    EXPECT_TRUE(originalInsights(context).empty());
}

TEST(InsightEngine, FullScreenWindowInspectedAloneCoversDisplayOnly) {
    WindowInfo w = plainWindow(1, 500, Rect(0, 0, 1920, 1080));
    InsightContext context = contextFor(w);
    // One window at the point is below the overlap threshold of 2, so only coversDisplay remains.
    context.windowsAtPoint = 1;
    EXPECT_EQ(kinds(originalInsights(context)), std::vector<Kind>{Kind::coversDisplay});
}

TEST(InsightEngine, ListIsInKindOrder) {
    // Everything at once, built in a different order than emitted.
    const Rect bounds(-10, -10, 30, 20);
    WindowInfo w = plainWindow(1, 500, bounds);
    w.title = std::nullopt;
    w.alpha = 0;
    w.layer = 5;
    w.isOnScreen = true;
    WindowInfo twin = plainWindow(2, 500, bounds);
    twin.stackIndex = 1;
    // The twin comes first in the snapshot, yet the order of the result follows the Kind order,
    // not the snapshot order.
    InsightContext context = contextFor(w, {twin, w});
    context.windowsAtPoint = 3;
    context.owner.isBackground = true;

    EXPECT_EQ(kinds(originalInsights(context)),
              (std::vector<Kind>{Kind::identicalBounds, Kind::overlapAtPoint, Kind::noTitle, Kind::small,
                                 Kind::beyondDisplays, Kind::transparent, Kind::backgroundOwner,
                                 Kind::unusualLevel}));

    // With no displays nothing extends beyond them, and an off-screen window
    // is no background insight.
    context.displays.clear();
    // Clearing the displays removes beyondDisplays. Going off screen removes backgroundOwner and
    // appends offScreen at the end.
    context.window.isOnScreen = false;
    auto kindsNow = kinds(originalInsights(context));
    EXPECT_EQ(kindsNow,
              (std::vector<Kind>{Kind::identicalBounds, Kind::overlapAtPoint, Kind::noTitle, Kind::small,
                                 Kind::transparent, Kind::unusualLevel, Kind::offScreen}));
}

TEST(Insight, KindRawValuesAndCoding) {
    const char* names[] = {"identicalBounds", "overlapAtPoint", "noTitle",     "small",
                           "coversDisplay",   "beyondDisplays", "transparent", "backgroundOwner",
                           "unusualLevel",    "offScreen"};
    // The names array mirrors allKinds index by index. A new kind must be added to both in the
    // same position.
    ASSERT_EQ(std::size(names), Insight::allKinds.size());
    for (std::size_t i = 0; i < Insight::allKinds.size(); ++i) {
        Kind kind = Insight::allKinds[i];
        EXPECT_EQ(rawValue(kind), names[i]);
        EXPECT_EQ(insightKindFromRawValue(names[i]), kind);
        // id() is the kind's raw value, so two insights of one kind share an id.
        EXPECT_EQ(Insight({kind, "m", "s"}).id(), names[i]);
    }
    // Lookup is case-sensitive and rejects the empty name.
    EXPECT_FALSE(insightKindFromRawValue("Small"));
    EXPECT_FALSE(insightKindFromRawValue(""));

    Insight insight{Kind::offScreen, "A sentence.", "rectangle.dashed"};
    // Encodes as an object with exactly the keys kind, message and symbol. kind is the raw value.
    nlohmann::json j = insight;
    EXPECT_EQ(j, nlohmann::json::parse(
                     R"({"kind":"offScreen","message":"A sentence.","symbol":"rectangle.dashed"})"));
    EXPECT_EQ(j.get<Insight>(), insight);
    // An unknown kind name makes decoding throw a nlohmann::json exception instead of producing a
    // default kind.
    EXPECT_THROW(nlohmann::json::parse(R"({"kind":"bogus","message":"","symbol":""})").get<Insight>(),
                 nlohmann::json::exception);
}

TEST(Insight, CanonicallyEquivalentMessagesAreEqual) {
    Insight composed{Kind::identicalBounds, "Two windows from Caf\u00E9", "square.on.square"};
    Insight decomposed{Kind::identicalBounds, "Two windows from Cafe\u0301", "square.on.square"};
    // A precomposed é and e followed by a combining acute compare equal and hash alike, so hashed
    // containers treat them as one insight.
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<Insight>{}(composed), std::hash<Insight>{}(decomposed));
    // Equivalence does not fold case or strip accents, so the lowercase "cafe" stays different.
    EXPECT_NE(composed, (Insight{Kind::identicalBounds, "Two windows from cafe", "square.on.square"}));
}
