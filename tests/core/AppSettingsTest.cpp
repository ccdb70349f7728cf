/*
 * Checks AppSettings end to end: its default values, the raw strings and labels of its
 * enumerations, HotKeySpec equality, the CandidateFilter it derives, normalisation, field-by-field
 * equality, and its JSON encoding and decoding. A shared table of one change per field drives the
 * equality, normalisation and round-trip tests, so a field is only covered by them once it has an
 * entry there. Decoding results pass through a helper that records a failure but still yields
 * defaults, so each test keeps comparing after a bad decode.
 */
#include "core/AppSettings.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace paneprobe;
using nlohmann::json;

namespace {

// Non-finite inputs. Normalisation resets them, equality sees a NaN field as unequal to itself,
// and encoding refuses them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Decodes text that is expected to be valid. On failure the expectation is recorded together with
// the text and default settings are returned, so the caller's comparison still runs and reports
// the mismatch.
AppSettings decoded(const std::string& text) {
    auto result = AppSettings::decode(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? result.value() : AppSettings();
}

// One change per field, each to a value other than its default and already
// normalised, so that every field is checked by equality and coding.
const std::vector<std::pair<const char*, std::function<void(AppSettings&)>>>& fieldChanges() {
    // Built once on first call and shared by every test. The names double as the JSON member
    // names, which the encoding test looks up, so the table needs exactly one entry for each of
    // the nineteen encoded members.
    static const std::vector<std::pair<const char*, std::function<void(AppSettings&)>>> changes = {
        {"showMenuBarIcon", [](AppSettings& s) { s.showMenuBarIcon = true; }},
        {"hideDockIconInMenuBarMode", [](AppSettings& s) { s.hideDockIconInMenuBarMode = true; }},
        {"launchAtLogin", [](AppSettings& s) { s.launchAtLogin = true; }},
        {"keepRunningAfterLastWindowClosed",
         [](AppSettings& s) { s.keepRunningAfterLastWindowClosed = true; }},
        {"defaultInspectionMode", [](AppSettings& s) { s.defaultInspectionMode = InspectionMode::timed; }},
        {"timedDelaySeconds", [](AppSettings& s) { s.timedDelaySeconds = 10; }},
        {"highlightColor", [](AppSettings& s) { s.highlightColor = HighlightColor::green; }},
        {"highlightThickness", [](AppSettings& s) { s.highlightThickness = 2.5; }},
        {"showFloatingInfo", [](AppSettings& s) { s.showFloatingInfo = false; }},
        {"includeSystemWindows", [](AppSettings& s) { s.includeSystemWindows = false; }},
        {"includeTransparentWindows", [](AppSettings& s) { s.includeTransparentWindows = false; }},
        {"includeDesktopElements", [](AppSettings& s) { s.includeDesktopElements = true; }},
        {"rankingPreference", [](AppSettings& s) { s.rankingPreference = RankingPreference::smallest; }},
        {"globalShortcutEnabled", [](AppSettings& s) { s.globalShortcutEnabled = true; }},
        {"globalShortcut",
         [](AppSettings& s) {
             // Differs from HotKeySpec::standard() in all three members, so losing any one member
             // in coding would show.
             s.globalShortcut = HotKeySpec{0, 256, "⌘A"};
         }},
        {"autoRefreshInterval", [](AppSettings& s) { s.autoRefreshInterval = 10.0; }},
        {"showAdvancedProperties", [](AppSettings& s) { s.showAdvancedProperties = true; }},
        {"defaultExportFormat", [](AppSettings& s) { s.defaultExportFormat = ReportFormat::json; }},
        {"redactSensitiveData", [](AppSettings& s) { s.redactSensitiveData = false; }},
    };
    return changes;
}

} // namespace

// Pins every default and checks that the defaults are already normalised, so a changed default, or
// one outside the allowed values, fails here first.
TEST(AppSettings, Defaults) {
    AppSettings s;
    EXPECT_FALSE(s.showMenuBarIcon);
    EXPECT_FALSE(s.hideDockIconInMenuBarMode);
    EXPECT_FALSE(s.launchAtLogin);
    EXPECT_FALSE(s.keepRunningAfterLastWindowClosed);
    EXPECT_EQ(s.defaultInspectionMode, InspectionMode::interactive);
    EXPECT_EQ(s.timedDelaySeconds, 5);
    EXPECT_EQ(s.highlightColor, HighlightColor::kelpforge);
    EXPECT_EQ(s.highlightThickness, 3.0);
    EXPECT_TRUE(s.showFloatingInfo);
    EXPECT_TRUE(s.includeSystemWindows);
    EXPECT_TRUE(s.includeTransparentWindows);
    EXPECT_FALSE(s.includeDesktopElements);
    EXPECT_EQ(s.rankingPreference, RankingPreference::balanced);
    EXPECT_FALSE(s.globalShortcutEnabled);
    EXPECT_EQ(s.globalShortcut, HotKeySpec::standard());
    EXPECT_EQ(s.autoRefreshInterval, 2.0);
    EXPECT_FALSE(s.showAdvancedProperties);
    EXPECT_EQ(s.defaultExportFormat, ReportFormat::markdown);
    EXPECT_TRUE(s.redactSensitiveData);
    EXPECT_EQ(AppSettings(), AppSettings());
    EXPECT_EQ(s.normalized(), s);

    // Normalisation maps delays and refresh intervals onto these lists, and the Normalisation
    // cases below assume these exact values.
    EXPECT_EQ(AppSettings::allowedDelays, (std::array<int, 3>{3, 5, 10}));
    EXPECT_EQ(AppSettings::allowedRefreshIntervals, (std::array<double, 4>{1.0, 2.0, 5.0, 10.0}));
}

// Raw values are the strings stored in JSON and labels are the user-facing texts. Each raw value
// must map back to its case, and the order of allHighlightColors is checked position by position.
TEST(AppSettings, EnumerationsRawValuesAndLabels) {
    ASSERT_EQ(allInspectionModes.size(), 2u);
    EXPECT_EQ(allInspectionModes[0], InspectionMode::interactive);
    const std::pair<InspectionMode, std::pair<const char*, const char*>> modes[] = {
        {InspectionMode::interactive, {"interactive", "Point and click"}},
        {InspectionMode::timed, {"timed", "Timed capture"}},
    };
    for (const auto& [mode, texts] : modes) {
        EXPECT_EQ(rawValue(mode), texts.first);
        EXPECT_EQ(label(mode), texts.second);
        EXPECT_EQ(inspectionModeFromRawValue(texts.first), mode);
    }

    const std::pair<HighlightColor, std::pair<const char*, const char*>> colors[] = {
        {HighlightColor::kelpforge, {"kelpforge", "Kelpforge violet"}},
        {HighlightColor::systemAccent, {"systemAccent", "System accent colour"}},
        {HighlightColor::red, {"red", "Red"}},
        {HighlightColor::orange, {"orange", "Orange"}},
        {HighlightColor::green, {"green", "Green"}},
        {HighlightColor::blue, {"blue", "Blue"}},
    };
    ASSERT_EQ(allHighlightColors.size(), std::size(colors));
    for (std::size_t i = 0; i < std::size(colors); ++i) {
        const auto& [color, texts] = colors[i];
        EXPECT_EQ(allHighlightColors[i], color);
        EXPECT_EQ(rawValue(color), texts.first);
        EXPECT_EQ(label(color), texts.second);
        EXPECT_EQ(highlightColorFromRawValue(texts.first), color);
    }

    // Lookup by raw value is exact: a case difference, a trailing space or the empty string gives
    // an empty result for both enumerations.
    for (const char* raw : {"", "Red", "systemaccent", "Timed", "kelpforge "}) {
        EXPECT_FALSE(highlightColorFromRawValue(raw)) << raw;
        EXPECT_FALSE(inspectionModeFromRawValue(raw)) << raw;
    }
}

TEST(HotKeySpec, StandardAndEquality) {
    HotKeySpec standard = HotKeySpec::standard();
    EXPECT_EQ(standard.keyCode, 13u);
    EXPECT_EQ(standard.modifiers, 6400u);
    EXPECT_EQ(standard.display, "⌃⌥⌘W");

    // Each of the three members takes part in equality, so changing just one makes the specs
    // unequal.
    EXPECT_NE(standard, (HotKeySpec{14, 6400, "⌃⌥⌘W"}));
    EXPECT_NE(standard, (HotKeySpec{13, 6144, "⌃⌥⌘W"}));
    EXPECT_NE(standard, (HotKeySpec{13, 6400, "⌃⌥⌘Q"}));
    // Precomposed and decomposed "é" are the same text.
    EXPECT_EQ((HotKeySpec{1, 256, "\u00E9"}), (HotKeySpec{1, 256, "e\u0301"}));
}

// The three include switches map one to one onto CandidateFilter, whose fields run system,
// transparent, desktop.
TEST(AppSettings, CandidateFilterFollowsTheThreeSwitches) {
    AppSettings s;
    EXPECT_EQ(s.candidateFilter(), (CandidateFilter{true, true, false}));
    s.includeSystemWindows = false;
    s.includeTransparentWindows = true;
    s.includeDesktopElements = true;
    EXPECT_EQ(s.candidateFilter(), (CandidateFilter{false, true, true}));
    s.includeTransparentWindows = false;
    EXPECT_EQ(s.candidateFilter(), (CandidateFilter{false, false, true}));
}

// The three normalised fields follow different rules. A delay not in allowedDelays falls back to 5
// rather than to the nearest value, so 4, 7, 0 and −5 all become 5. A thickness is clamped into 1
// to 8 (0.5 gives 1, 12 gives 8), but any non-finite thickness returns to the default 3 instead of
// a bound. An interval must match an allowed value exactly, so 3.0 and 1.0000001 both fall back to
// 2.0.
TEST(AppSettings, Normalisation) {
    struct Case {
        int delay;
        double thickness;
        double interval;
        int wantDelay;
        double wantThickness;
        double wantInterval;
    };
    const Case cases[] = {
        {4, 3.0, 2.0, 5, 3.0, 2.0},       {10, 3.0, 2.0, 10, 3.0, 2.0}, {3, 3.0, 2.0, 3, 3.0, 2.0},
        {0, 3.0, 2.0, 5, 3.0, 2.0},       {-5, 3.0, 2.0, 5, 3.0, 2.0},  {7, 0.5, 2.0, 5, 1.0, 2.0},
        {5, 12.0, 2.0, 5, 8.0, 2.0},      {5, kNaN, 2.0, 5, 3.0, 2.0},  {5, kInf, 2.0, 5, 3.0, 2.0},
        {5, -kInf, 2.0, 5, 3.0, 2.0},     {5, 2.5, 2.0, 5, 2.5, 2.0},   {5, 1.0, 2.0, 5, 1.0, 2.0},
        {5, 8.0, 2.0, 5, 8.0, 2.0},       {5, -1.0, 2.0, 5, 1.0, 2.0},  {5, 3.0, 3.0, 5, 3.0, 2.0},
        {5, 3.0, 10.0, 5, 3.0, 10.0},     {5, 3.0, 1.0, 5, 3.0, 1.0},   {5, 3.0, 5.0, 5, 3.0, 5.0},
        {5, 3.0, kNaN, 5, 3.0, 2.0},      {5, 3.0, kInf, 5, 3.0, 2.0},  {5, 3.0, 0.0, 5, 3.0, 2.0},
        {5, 3.0, 1.0000001, 5, 3.0, 2.0},
    };
    for (const Case& c : cases) {
        // Every other field away from its default, to see that it survives.
        AppSettings s;
        for (const auto& change : fieldChanges())
            change.second(s);
        // Applied after the table so that these three override the values it set for the same
        // fields.
        s.timedDelaySeconds = c.delay;
        s.highlightThickness = c.thickness;
        s.autoRefreshInterval = c.interval;

        AppSettings want = s;
        want.timedDelaySeconds = c.wantDelay;
        want.highlightThickness = c.wantThickness;
        want.autoRefreshInterval = c.wantInterval;

        AppSettings once = s.normalized();
        SCOPED_TRACE(testing::Message() << c.delay << " " << c.thickness << " " << c.interval);
        EXPECT_EQ(once, want);
        // A second normalisation must change nothing.
        EXPECT_EQ(once.normalized(), once);
    }
}

// Each table change on its own must make the settings differ from the defaults, which shows that
// no field is left out of ==.
TEST(AppSettings, EqualityCoversEveryFieldAndNaN) {
    for (const auto& [name, change] : fieldChanges()) {
        AppSettings s;
        change(s);
        EXPECT_NE(s, AppSettings()) << name;
    }

    // Fields compare with plain floating equality, so a NaN makes settings unequal even to
    // themselves or to an exact copy.
    AppSettings thickness;
    thickness.highlightThickness = kNaN;
    EXPECT_NE(thickness, thickness);
    AppSettings interval;
    interval.autoRefreshInterval = kNaN;
    AppSettings copy = interval;
    EXPECT_NE(interval, copy);
}

// The encoder writes one member per field, named as in the field table. The delay is a JSON
// integer, enumerations are their raw strings, and the shortcut is a nested object of its three
// members.
TEST(AppSettings, EncodingWritesAllNineteenMembers) {
    auto j = AppSettings().toJson();
    ASSERT_TRUE(j);
    ASSERT_TRUE(j->is_object());
    EXPECT_EQ(j->size(), 19u);
    for (const auto& change : fieldChanges())
        EXPECT_TRUE(j->contains(change.first)) << change.first;

    EXPECT_EQ(j->at("showMenuBarIcon"), json(false));
    EXPECT_TRUE(j->at("timedDelaySeconds").is_number_integer());
    EXPECT_EQ(j->at("timedDelaySeconds"), json(5));
    EXPECT_EQ(j->at("highlightThickness"), json(3.0));
    EXPECT_EQ(j->at("autoRefreshInterval"), json(2.0));
    EXPECT_EQ(j->at("defaultInspectionMode"), json("interactive"));
    EXPECT_EQ(j->at("highlightColor"), json("kelpforge"));
    EXPECT_EQ(j->at("rankingPreference"), json("balanced"));
    EXPECT_EQ(j->at("defaultExportFormat"), json("markdown"));
    EXPECT_EQ(j->at("globalShortcut"), (json{{"keyCode", 13}, {"modifiers", 6400}, {"display", "⌃⌥⌘W"}}));

    // No normalisation on the way out.
    AppSettings odd;
    odd.timedDelaySeconds = 7;
    odd.highlightThickness = 20;
    EXPECT_EQ(odd.toJson()->at("timedDelaySeconds"), json(7));
    EXPECT_EQ(odd.toJson()->at("highlightThickness"), json(20.0));
}

// JSON has no representation for NaN or infinity, so encoding returns an empty result when either
// floating field holds one, instead of writing a value.
TEST(AppSettings, EncodingFailsForNonFiniteNumbers) {
    for (double bad : {kNaN, kInf, -kInf}) {
        AppSettings a;
        a.highlightThickness = bad;
        EXPECT_FALSE(a.encode()) << bad;
        AppSettings b;
        b.autoRefreshInterval = bad;
        EXPECT_FALSE(b.encode()) << bad;
    }
}

// The encoded text is a single line. Each change is round-tripped on its own and then all
// together, so two fields that share a member or overwrite each other would show in the combined
// case.
TEST(AppSettings, RoundTripsEveryField) {
    auto text = AppSettings().encode();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find('\n'), std::string::npos);
    EXPECT_EQ(decoded(*text), AppSettings());

    AppSettings all;
    for (const auto& [name, change] : fieldChanges()) {
        AppSettings one;
        change(one);
        change(all);
        EXPECT_EQ(decoded(*one.encode()), one) << name;
    }
    EXPECT_EQ(decoded(*all.encode()), all);
}

// Decoding treats each member on its own. A member of the wrong type, or with an unknown raw
// value, is skipped and its field keeps the default, while valid members beside it still apply.
// Enumeration strings must match the raw value exactly.
TEST(AppSettings, DecodingIsTolerantMemberByMember) {
    struct Case {
        const char* json;
        std::function<void(AppSettings&)> want;
    };
    auto standard = [](AppSettings&) {};
    const Case cases[] = {
        {R"({})", standard},
        {R"({"timedDelaySeconds":"7","showMenuBarIcon":true})",
         [](AppSettings& s) { s.showMenuBarIcon = true; }},
        {R"({"highlightColor":"purple","showFloatingInfo":false})",
         [](AppSettings& s) { s.showFloatingInfo = false; }},
        {R"({"rankingPreference":"random","includeDesktopElements":true})",
         [](AppSettings& s) { s.includeDesktopElements = true; }},
        {R"({"defaultExportFormat":"pdf","redactSensitiveData":false})",
         [](AppSettings& s) { s.redactSensitiveData = false; }},
        {R"({"defaultExportFormat":"Markdown","defaultInspectionMode":"Timed"})", standard},
        {R"({"defaultExportFormat":"json","defaultInspectionMode":"timed","highlightColor":"blue"})",
         [](AppSettings& s) {
             // Exact raw values are taken, unlike the capitalised ones in the case before.
             s.defaultExportFormat = ReportFormat::json;
             s.defaultInspectionMode = InspectionMode::timed;
             s.highlightColor = HighlightColor::blue;
         }},
        // Decoding does not normalise.
        {R"({"timedDelaySeconds":7,"highlightThickness":20,"autoRefreshInterval":3})",
         [](AppSettings& s) {
             // Values outside the normalised sets are kept as given: 7 is not an allowed delay, 20
             // exceeds the thickness range and 3 is not an allowed interval.
             s.timedDelaySeconds = 7;
             s.highlightThickness = 20;
             s.autoRefreshInterval = 3;
         }},
        {R"({"timedDelaySeconds":10.0,"highlightThickness":4})",
         [](AppSettings& s) {
             // The JSON gave 10.0. An integral float fills the integer delay, whereas 7.5, 1e20
             // (beyond the int range) and true are refused in the cases that follow.
             s.timedDelaySeconds = 10;
             s.highlightThickness = 4;
         }},
        {R"({"timedDelaySeconds":7.5})", standard},
        {R"({"timedDelaySeconds":1e20})", standard},
        {R"({"timedDelaySeconds":true})", standard},
        {R"({"highlightThickness":"3.5","autoRefreshInterval":[1]})", standard},
        {R"({"showMenuBarIcon":1,"launchAtLogin":"true","showFloatingInfo":null})", standard},
        {R"({"showMenuBarIcon":{"value":true},"includeSystemWindows":false})",
         [](AppSettings& s) { s.includeSystemWindows = false; }},
        {R"({"somethingElse":1,"showAdvancedProperties":true,"globalShortcutEnabled":true})",
         [](AppSettings& s) {
             // The unknown key somethingElse is ignored. In the cases just above, a string or an
             // array for a number, and 1, "true", null or an object for a boolean, were each
             // skipped in the same way.
             s.showAdvancedProperties = true;
             s.globalShortcutEnabled = true;
         }},
        // The shortcut is taken whole or not at all.
        {R"({"globalShortcut":{"keyCode":0,"modifiers":256}})", standard},
        {R"({"globalShortcut":{"keyCode":"0","modifiers":256,"display":"⌘A"}})", standard},
        {R"({"globalShortcut":{"keyCode":-1,"modifiers":256,"display":"⌘A"}})", standard},
        {R"({"globalShortcut":{"keyCode":4294967296,"modifiers":256,"display":"⌘A"}})", standard},
        {R"({"globalShortcut":{"keyCode":0,"modifiers":256,"display":5}})", standard},
        {R"({"globalShortcut":"⌘A"})", standard},
        {R"({"globalShortcut":{"keyCode":0,"modifiers":256,"display":"⌘A","extra":1}})",
         [](AppSettings& s) {
             // All three shortcut members must be present and well typed, and the key code must
             // fit in 32 unsigned bits; otherwise the whole shortcut keeps its default. Extra
             // members inside the object are ignored.
             s.globalShortcut = HotKeySpec{0, 256, "⌘A"};
         }},
        {R"({"globalShortcut":{"keyCode":4294967295,"modifiers":0,"display":""}})",
         [](AppSettings& s) {
             // Both extremes are accepted: the largest 32-bit key code and an empty display
             // string.
             s.globalShortcut = HotKeySpec{4294967295u, 0, ""};
         }},
    };
    for (const Case& c : cases) {
        AppSettings want;
        c.want(want);
        EXPECT_EQ(decoded(c.json), want) << c.json;
    }
}

// The whole text must parse as a single JSON object. Arrays, scalars, a string holding braces,
// empty or truncated text, content after the object and a trailing comma are all errors, each with
// a non-empty message.
TEST(AppSettings, DecodingFailsUnlessTheValueIsAnObject) {
    for (const char* text : {"[]", "[{}]", "5", "\"{}\"", "null", "true", "", "not json", "{", "{\"a\":}",
                             "{} {}", "{\"showMenuBarIcon\":true,}"}) {
        auto result = AppSettings::decode(text);
        EXPECT_FALSE(result.ok()) << text;
        if (!result.ok()) {
            EXPECT_FALSE(result.error().message.empty()) << text;
        }
    }
    // fromJson applies the same object check to an already parsed value.
    EXPECT_FALSE(AppSettings::fromJson(json::array()).ok());
}
