/*
 * Tests the coding of WindowListFilter (raw strings, macOS labels and JSON) and the two halves of
 * WindowSearch: `matches` against a filter, `matches` against a typed query, and `filter`, which
 * combines a desktop switch, a filter and a query over a list of rows. The helpers `row` and
 * `rowWithTexts` build WindowRow fixtures from one on-screen baseline. `ids` reduces `filter`
 * output to window ids, so expectations check both which rows are kept and their order.
 */
#include "core/WindowSearch.h"
#include "core/PlatformWording.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;
using F = WindowListFilter;

namespace {

// The baseline is an on-screen 400×300 window with no traits, no category and no overlap or
// duplicate counts. The first MatchesByFilter case shows that such a row passes only `onScreen`
// and `regular` besides `all`, so each case there changes just what it tests.
WindowRow row(std::uint32_t id = 7, std::int32_t pid = 300) {
    WindowRow r;
    r.window.id = id;
    r.window.ownerPID = pid;
    r.window.bounds = Rect(0, 0, 400, 300);
    r.window.isOnScreen = true;
    r.appName = "App";
    return r;
}

// Starts from `row()`, so id 7 and pid 300 stay set. Any numeric query aimed at these rows must
// avoid those two values, or it would match as an id or pid instead of as text.
WindowRow rowWithTexts(std::string appName, std::optional<std::string> ownerName,
                       std::optional<std::string> bundleIdentifier, std::optional<std::string> executablePath,
                       std::optional<std::string> title) {
    WindowRow r = row();
    r.appName = std::move(appName);
    r.window.ownerName = std::move(ownerName);
    r.bundleIdentifier = std::move(bundleIdentifier);
    r.executablePath = std::move(executablePath);
    r.window.title = std::move(title);
    return r;
}

// Keeps input order, so an expected vector like {2, 3, 4} also checks that `filter` does not
// reorder rows.
std::vector<std::uint32_t> ids(const std::vector<WindowRow>& rows) {
    std::vector<std::uint32_t> out;
    for (const WindowRow& r : rows)
        out.push_back(r.window.id);
    return out;
}

} // namespace

// Each case pairs a filter with its raw string and macOS label. The array order must match
// `allWindowListFilters`, because index `i` is compared against both.
TEST(WindowListFilter, RawValuesLabelsAndCoding) {
    struct Case {
        F filter;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {F::all, "all", "All reported windows"},
        {F::onScreen, "onScreen", "On-screen windows"},
        {F::notOnScreen, "notOnScreen", "Other windows reported by macOS"},
        {F::regular, "regular", "Regular application windows"},
        {F::floating, "floating", "Floating windows"},
        {F::system, "system", "System windows"},
        {F::untitled, "untitled", "Windows without titles"},
        {F::small, "small", "Small windows"},
        {F::largeOverlays, "largeOverlays", "Large overlays"},
        {F::transparent, "transparent", "Transparent windows"},
        {F::overlapping, "overlapping", "Overlapping windows"},
    };
    // Fails here when a filter is added without a case, instead of the loop silently leaving it
    // untested.
    ASSERT_EQ(std::size(cases), allWindowListFilters.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allWindowListFilters[i], c.filter);
        EXPECT_EQ(rawValue(c.filter), c.raw);
        EXPECT_EQ(label(c.filter, PlatformWording::macOS()), c.label);
        EXPECT_EQ(windowListFilterFromRawValue(c.raw), c.filter);
        // Converting the enum to JSON must give the raw string, and reading that string back must
        // give the same filter.
        nlohmann::json j = c.filter;
        EXPECT_EQ(j, c.raw);
        EXPECT_EQ(j.get<F>(), c.filter);
    }
    // Raw-value lookup is case-sensitive: "All" yields an empty optional rather than `all`.
    EXPECT_FALSE(windowListFilterFromRawValue("All"));
    // Unlike `windowListFilterFromRawValue`, which returns empty, JSON decoding of an unknown
    // string throws.
    EXPECT_THROW(nlohmann::json("everything").get<F>(), nlohmann::json::exception);
}

// `passes` lists the filters a case must satisfy besides `all`, and every other filter must reject
// the row. Together these define the full truth table of `matches` over the filters.
TEST(WindowSearch, MatchesByFilter) {
    struct Case {
        const char* name;
        void (*setUp)(WindowRow&);
        std::vector<F> passes; // besides `all`
    };
    const Case cases[] = {
        {"plain on-screen regular window", [](WindowRow&) {}, {F::onScreen, F::regular}},
        {"off screen", [](WindowRow& r) { r.window.isOnScreen = false; }, {F::notOnScreen, F::regular}},
        {"small window",
         [](WindowRow& r) {
             r.traits = WindowTraits::small;
             r.category = WindowCategory::smallWindow;
         },
         {F::onScreen, F::regular, F::small}},
        {"floating panel",
         [](WindowRow& r) {
             r.traits = WindowTraits::floating;
             r.category = WindowCategory::floatingPanel;
         },
         {F::onScreen, F::floating}},
        {"floating system window",
         [](WindowRow& r) {
             // Although the floating trait is set, the expected passes omit `floating` and
             // `regular`. The system category alone decides which of these filters the row passes.
             r.traits = {WindowTraits::floating, WindowTraits::system};
             r.category = WindowCategory::system;
         },
         {F::onScreen, F::system}},
        {"untitled",
         [](WindowRow& r) { r.traits = WindowTraits::untitled; },
         {F::onScreen, F::regular, F::untitled}},
        {"large overlay",
         [](WindowRow& r) {
             // The large and transparent traits with the overlay category pass `largeOverlays` and
             // `transparent` but not `regular`.
             r.traits = {WindowTraits::large, WindowTraits::transparent};
             r.category = WindowCategory::overlay;
         },
         {F::onScreen, F::largeOverlays, F::transparent}},
        {"nearly transparent",
         [](WindowRow& r) { r.traits = WindowTraits::nearlyTransparent; },
         {F::onScreen, F::regular, F::transparent}},
        {"overlapping", [](WindowRow& r) { r.overlapCount = 1; }, {F::onScreen, F::regular, F::overlapping}},
        {"duplicate without overlap",
         [](WindowRow& r) { r.duplicateCount = 2; },
         {F::onScreen, F::regular, F::overlapping}},
        {"desktop element",
         [](WindowRow& r) {
             // A desktop element passes no filter but `onScreen` and `all`, not even `regular`.
             r.traits = WindowTraits::desktop;
             r.category = WindowCategory::desktop;
         },
         {F::onScreen}},
    };
    for (const Case& c : cases) {
        WindowRow r = row();
        c.setUp(r);
        for (F filter : allWindowListFilters) {
            // `all` is expected to pass for every case, so it is left out of each `passes` list.
            bool expected =
                filter == F::all || std::find(c.passes.begin(), c.passes.end(), filter) != c.passes.end();
            EXPECT_EQ(WindowSearch::matches(r, filter), expected) << c.name << " / " << rawValue(filter);
        }
    }
}

// Each row differs from the others in one respect: pid versus id, sign, Unicode composition, case,
// or malformed bytes. This lets a single query show which rule decided the match.
TEST(WindowSearch, MatchesByQuery) {
    struct Case {
        const char* query;
        WindowRow row;
        bool expected;
    };
    // `pid42` and `id42` swap the values 42 and 1000, so a query of 42 tells whether a number is
    // checked against the pid, the window id, or both.
    WindowRow pid42 = row(1000, 42);
    WindowRow id42 = row(42, 1000);
    WindowRow titled42 = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "Chapter 42");
    WindowRow negativePid = row(5, -3);
    // The same visible title in precomposed (`cafe`) and decomposed (`cafeDecomposed`) form, so
    // matching must not depend on how é is encoded.
    WindowRow cafe = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "Caf\u00E9 menu");
    WindowRow cafeDecomposed =
        rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "Cafe\u0301 menu");
    WindowRow mixedCase = rowWithTexts("TextEdit", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    WindowRow allTexts =
        rowWithTexts("Alpha", "bravo-owner", "com.example.charlie", "/opt/delta/bin/run", "Echo window");
    WindowRow minusInTitle = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "a - b");
    WindowRow lineBreak = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "one\ntwo");
    // Upper- or lower-case "strasse" must find "Straße", so case folding maps ß to "ss".
    WindowRow german = rowWithTexts("Stra\u00DFe", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    WindowRow malformed = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt,
                                       "ab\xFF"
                                       "cd \xC3");
    // Window 0x40000a as X tools print it, owned by pid 0x40000a too.
    WindowRow xid = row(4194314, 4194314);
    // "0x10" is a complete hex number, but it matches neither id 7 nor pid 300, so the query falls
    // back to text and finds it in the title.
    WindowRow hexTitle = rowWithTexts("Editor", std::nullopt, std::nullopt, std::nullopt, "offset 0x10");

    // Notable traces: "+3" fails on pid −3 because the sign is kept. "+42" on `titled42` fails
    // because as text "+42" is not in "Chapter 42". "0x100000000" on `row(0, 1)` is beyond 32
    // bits, so it is treated as text and finds nothing.
    const Case cases[] = {
        // Empty and blank queries match everything.
        {"", row(), true},
        {" \t\u00A0\u3000", row(), true},
        // Numbers: pid or window id, with blanks and a sign.
        {"  42\t", pid42, true},
        {"42", id42, true},
        {"\u2003"
         "42\u00A0",
         id42, true},
        {"+42", pid42, true},
        {"042", pid42, true},
        {"-3", negativePid, true},
        {"+3", negativePid, false},
        {"43", pid42, false},
        // A number that is neither id is still searched as text.
        {"42", titled42, true},
        {" 42 ", titled42, true},
        {"+42", titled42, false},
        // "0x…" is a window ID as X tools write it: any case, leading zeros.
        {"0x40000a", xid, true},
        {"0x0040000a", xid, true},
        {" 0X0040000A ", xid, true},
        {"0x00000000040000a", xid, true},
        {"0x40000a", id42, false},
        {"0x2a", id42, true},
        // Never a pid, and what is not a whole hexadecimal ID is text.
        {"0x2a", pid42, false},
        {"0x", xid, false},
        {"0x40000g", xid, false},
        {"-0x40000a", xid, false},
        {"0x100000000", row(0, 1), false},
        {"0x10", hexTitle, true},
        // Out of range, signs alone and mixed texts are text.
        {"99999999999999999999", pid42, false},
        {"-", minusInTitle, true},
        {"-", row(), false},
        {"+-42", pid42, false},
        {"4 2", pid42, false},
        // Line breaks are not trimmed.
        {"42\n", pid42, false},
        {"one\ntwo", lineBreak, true},
        {"\ntwo", lineBreak, true},
        // Case and diacritics are ignored on both sides.
        {"cafe", cafe, true},
        {"CAFE", cafe, true},
        {"caf\u00E9", cafeDecomposed, true},
        {"Cafe\u0301", cafe, true},
        {"\u00C9 M", cafe, true},
        {"cafes", cafe, false},
        {"TEXTEDIT", mixedCase, true},
        {"textedit", mixedCase, true},
        {"xtEd", mixedCase, true},
        {"strasse", german, true},
        {"STRASSE", german, true},
        // Each text is searched, and a hit needs the whole query inside one text.
        {"alpha", allTexts, true},
        {"BRAVO", allTexts, true},
        {"example.char", allTexts, true},
        {"delta/bin", allTexts, true},
        {"echo", allTexts, true},
        {"alphabravo", allTexts, false},
        {"foxtrot", allTexts, false},
        // A query of marks alone finds nothing; stray bytes do not stop the search.
        {"\u0301", cafe, false},
        {"abcd", malformed, false},
        {"AB", malformed, true},
        {"CD", malformed, true},
    };
    // The query is printed in quotes so that cases differing only in whitespace can be told apart
    // in a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(WindowSearch::matches(c.row, c.query), c.expected) << '"' << c.query << '"';
    }
}

// Only `appName` is set, so a hit can come only from it. "pid 3" contains a space, so it is not a
// number and is searched as text inside "PID 300".
TEST(WindowSearch, AbsentTextsAreSkipped) {
    WindowRow r = rowWithTexts("PID 300", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(WindowSearch::matches(r, "pid 3"));
    EXPECT_FALSE(WindowSearch::matches(r, "window"));
}

// Row 1 is a desktop element, row 3 is off screen, and rows 1–3 share the app name "Finder". Mail
// has id 4 and pid 2, and the Finder row (id 2) has pid 1. So the query "2" keeps ids 2 and 4 by
// window id and pid.
TEST(WindowSearch, FilterAppliesDesktopSwitchFilterAndQueryInOrder) {
    WindowRow desktop = row(1, 1);
    desktop.traits = WindowTraits::desktop;
    desktop.category = WindowCategory::desktop;
    desktop.appName = "Finder";
    WindowRow finder = row(2, 1);
    finder.appName = "Finder";
    WindowRow hiddenFinder = row(3, 1);
    hiddenFinder.appName = "Finder";
    hiddenFinder.window.isOnScreen = false;
    WindowRow mail = row(4, 2);
    mail.appName = "Mail";
    const std::vector<WindowRow> rows{desktop, finder, hiddenFinder, mail};

    // With the desktop switch off, the desktop row (id 1) is dropped even under `all`.
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::all, "", false)), (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::all, "", true)), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // `onScreen` then drops the hidden Finder row (id 3), while the switch keeps the desktop row.
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::onScreen, "", true)), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::all, " finder ", true)),
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::onScreen, "FINDER", false)), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(ids(WindowSearch::filter(rows, F::all, "2", false)), (std::vector<std::uint32_t>{2, 4}));
    // No row has the system category, so the result is empty.
    EXPECT_TRUE(WindowSearch::filter(rows, F::system, "", true).empty());
    EXPECT_TRUE(WindowSearch::filter({}, F::all, "", true).empty());

    // The filtered rows are the input rows, unchanged.
    auto kept = WindowSearch::filter(rows, F::all, "mail", false);
    ASSERT_EQ(kept.size(), 1u);
    // Compares whole rows, so `filter` must return copies equal to its inputs, not rebuilt or
    // trimmed rows.
    EXPECT_EQ(kept.front(), mail);
}
