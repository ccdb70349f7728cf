// Parsers of X replies, fed made-up replies: no server involved.
#include "core/WindowInfoParser.h"
#include "platform/applications/WindowServer.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/Displays.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/XProperties.h"
#include "platform/x11/XWindowReader.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace paneprobe {
namespace {

// Exercises the X reply parsers, the window reader, the window dictionary, icon picking and
// monitor arrangement on made-up replies built in memory, with no server connection. Small helpers
// build XProperty values of a chosen type and format against one shared atom table, so each test
// controls exactly which type a reply claims. Text tests go from byte-level UTF-8, Latin-1 and
// compound-text decoding up to the typed property readers. Window tests take the baseline
// RawWindow from sampleWindow, change one field at a time, and run it through XWindowReader::parse
// and then through WindowServer::windowDictionary and WindowInfoParser. Table-driven tests add
// each case's name to its failure message so the failing row can be found.
AtomTable madeUpAtoms() {
    AtomTable atoms;
    for (std::size_t i = 0; i < atoms.ids.size(); ++i) {
        // Ids from 1000 up stay clear of the core predefined atoms such as STRING, CARDINAL and
        // ATOM, so a reader comparing types can never mistake a table atom for one of those.
        atoms.ids[i] = static_cast<xcb_atom_t>(1000 + i);
    }
    return atoms;
}

// Built once during static initialisation and shared by every test, so a helper's atom ids always
// match the table the parser under test is given.
const AtomTable kAtoms = madeUpAtoms();

XProperty utf8(std::string_view text) {
    return XProperty::of8(kAtoms[XAtom::UTF8_STRING], text);
}
// Ids go out in the order the atoms are listed, as a format-32 reply of type ATOM, which is the
// shape state and protocol lists take.
XProperty atomList(std::initializer_list<XAtom> atoms) {
    std::vector<std::uint32_t> ids;
    for (XAtom a : atoms) {
        ids.push_back(kAtoms[a]);
    }
    return XProperty::of32(XCB_ATOM_ATOM, ids);
}
XProperty cardinals(std::vector<std::uint32_t> values) {
    return XProperty::of32(XCB_ATOM_CARDINAL, values);
}

// What each undecodable run turns into in every decoder tested here; expected strings are built by
// concatenating it so that the count of replacements can be seen.
const std::string kReplacement = "\xEF\xBF\xBD";

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

// The counts follow the maximal-subpart rule: a byte that can never begin a valid sequence is
// replaced by itself, so overlong, surrogate and out-of-range forms give one replacement per byte,
// while a valid but cut-off prefix gives only one.
TEST(XTextTest, SanitizesUtf8ReplacingEachMaximalIllFormedPart) {
    const TextCase cases[] = {
        {"ascii", "Terminal", "Terminal"},
        {"multi-byte", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"lone continuation", "a\x80z", "a" + kReplacement + "z"},
        {"invalid byte", "a\xFFz", "a" + kReplacement + "z"},
        {"overlong", "\xC0\x80", kReplacement + kReplacement},
        {"surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
        {"cut at the end", "ok\xE2\x82", "ok" + kReplacement},
        {"cut before ascii", "\xF0\x9F\x98z", kReplacement + "z"},
    };
    // The case name goes into the message because EXPECT_EQ alone would not say which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(XProperties::sanitizeUtf8(c.input), c.expected) << c.name;
    }
}

TEST(XTextTest, DecodesLatin1AndCompoundText) {
    EXPECT_EQ(XProperties::latin1ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    // Only the C1 range is refused: 0x80 and 0x9F each become one replacement, while 0xA0, the
    // first printable byte of the right half, is kept and re-encoded as two UTF-8 bytes.
    EXPECT_EQ(XProperties::latin1ToUtf8("a\x80\x9F\xA0z"), "a" + kReplacement + kReplacement + "\xC2\xA0z");
    // Escape sequences switch the character set for the bytes that follow; a UTF-8 segment may run
    // to the end without its closing escape, and a cut escape, an unknown set or bad bytes cost
    // only their own run, after which decoding carries on.
    const TextCase cases[] = {
        {"ascii", "xterm", "xterm"},
        {"latin-1 right half", "Caf\xE9", "Caf\xC3\xA9"},
        {"utf-8 segment", "a\x1B%G\xE2\x82\xAC\x1B%@b",
         "a\xE2\x82\xAC"
         "b"},
        {"utf-8 segment to the end", "\x1B%G\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"C1 control",
         "a\x85"
         "b",
         "a" + kReplacement + "b"},
        // Every set compound text carries, through libX11.
        {"Greek", "\x1B-F\xF4\xE1", "\xCF\x84\xCE\xB1"},
        {"Cyrillic", "\x1B-L\xB6\xD6", "\xD0\x96\xD0\xB6"},
        {"Japanese (JIS X 0208)", "\x1B$(BCfJ8", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"Chinese in the right half (GB 2312)", "\x1B$)A\xB0\xA1!", "\xE5\x95\x8A!"},
        // "xc-ünï ✓ 🐧 τ Жж 中文" as libX11 writes it: Latin-1, UTF-8 segments,
        // Greek, Cyrillic and JIS.
        {"mixed segments",
         "xc-\xFCn\xEF \x1B%G\xE2\x9C\x93\x1B%@ \x1B%G\xF0\x9F\x90\xA7\x1B%@ \x1B-F\xF4 \x1B-L\xB6\xD6 "
         "\x1B$(BCfJ8",
         "xc-\xC3\xBCn\xC3\xAF \xE2\x9C\x93 \xF0\x9F\x90\xA7 \xCF\x84 \xD0\x96\xD0\xB6 "
         "\xE4\xB8\xAD\xE6\x96\x87"},
        // What cannot be decoded costs only its own run.
        {"half a character, then Latin-1", "\x1B$)A\xB0\x1B-A\xE9", kReplacement + "\xC3\xA9"},
        {"unknown set", "\x1B$(Z\xFF\xFE\x1B(Bok", kReplacement + kReplacement + "ok"},
        {"cut escape", "ok\x1B$", "ok" + kReplacement},
        {"bad UTF-8 segment", "a\x1B%Gb\xFF\x1B%@c", "ab" + kReplacement + "c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XProperties::compoundTextToUtf8(c.input), c.expected) << c.name;
    }
}

// utf8Text accepts only the UTF8_STRING type and stops at the first NUL: the ten bytes on the next
// line give "Title". anyText also takes STRING as Latin-1 and COMPOUND_TEXT, but refuses any other
// type and any format-32 reply, even one typed STRING.
TEST(XTextTest, TextPropertiesNeedTheirTypeAndFormat) {
    EXPECT_EQ(XProperties::utf8Text(utf8(std::string_view("Title\0rest", 10)), kAtoms), "Title");
    EXPECT_EQ(XProperties::utf8Text(XProperty::of8(XCB_ATOM_STRING, "Title"), kAtoms), std::nullopt);
    EXPECT_EQ(XProperties::utf8Text(XProperty{}, kAtoms), std::nullopt);

    EXPECT_EQ(XProperties::anyText(XProperty::of8(XCB_ATOM_STRING, "Caf\xE9"), kAtoms), "Caf\xC3\xA9");
    EXPECT_EQ(XProperties::anyText(utf8("Caf\xC3\xA9"), kAtoms), "Caf\xC3\xA9");
    EXPECT_EQ(XProperties::anyText(XProperty::of8(kAtoms[XAtom::COMPOUND_TEXT], "Caf\xE9"), kAtoms),
              "Caf\xC3\xA9");
    EXPECT_EQ(XProperties::anyText(XProperty::of8(XCB_ATOM_INTEGER, "Title"), kAtoms), std::nullopt);
    XProperty wide = XProperty::of32(XCB_ATOM_STRING, {0x41414141});
    EXPECT_EQ(XProperties::anyText(wide, kAtoms), std::nullopt);
}

// A wrong type and format-8 data both give an empty vector, not an error, so callers can treat
// mismatch and absence alike; first32 is nullopt when there is no value.
TEST(XValuesTest, NumbersNeedFormat32AndTheirType) {
    EXPECT_EQ(XProperties::values32(cardinals({1, 2, 3}), XCB_ATOM_CARDINAL),
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(XProperties::values32(cardinals({1}), XCB_ATOM_WINDOW).empty());
    EXPECT_TRUE(XProperties::values32(XProperty::of8(XCB_ATOM_CARDINAL, "abcd"), XCB_ATOM_CARDINAL).empty());
    EXPECT_EQ(XProperties::first32(cardinals({7, 8}), XCB_ATOM_CARDINAL), 7u);
    EXPECT_EQ(XProperties::first32(cardinals({}), XCB_ATOM_CARDINAL), std::nullopt);
    // Stray bytes of a short reply are ignored.
    XProperty odd = cardinals({5});
    // Five bytes hold one whole 32-bit word and one stray byte; only whole words are read, so the
    // stray byte is dropped rather than turned into a padded value.
    odd.bytes.push_back(9);
    EXPECT_EQ(XProperties::values32(odd, XCB_ATOM_CARDINAL), (std::vector<std::uint32_t>{5}));
}

// WM_CLASS is two NUL-terminated strings, instance then class. A missing second string or an empty
// one gives nullopt for that place only, and each string is read as Latin-1.
TEST(XValuesTest, WmClassAndFrameExtents) {
    auto both = XProperties::wmClass(XProperty::of8(XCB_ATOM_STRING, std::string_view("xterm\0XTerm\0", 12)));
    EXPECT_EQ(both.instanceName, "xterm");
    EXPECT_EQ(both.className, "XTerm");
    auto unterminated = XProperties::wmClass(XProperty::of8(XCB_ATOM_STRING, "xterm"));
    EXPECT_EQ(unterminated.instanceName, "xterm");
    EXPECT_EQ(unterminated.className, std::nullopt);
    auto emptyInstance = XProperties::wmClass(XProperty::of8(XCB_ATOM_STRING, std::string_view("\0Cls", 4)));
    EXPECT_EQ(emptyInstance.instanceName, std::nullopt);
    EXPECT_EQ(emptyInstance.className, "Cls");
    // A byte that is no Latin-1 text spoils only its own place.
    auto c1 =
        XProperties::wmClass(XProperty::of8(XCB_ATOM_STRING, std::string_view("ok\0Bad\x85name\0", 12)));
    EXPECT_EQ(c1.instanceName, "ok");
    EXPECT_EQ(c1.className, "Bad" + kReplacement + "name");
    // A UTF8_STRING-typed reply yields no class, so wmClass takes only the STRING type.
    EXPECT_EQ(XProperties::wmClass(utf8(std::string_view("a\0b", 3))).className, std::nullopt);

    // Extents come in the order left, right, top, bottom; exactly four values are needed, and the
    // test expects an extent of 0xFFFFFFFF to be refused.
    const auto extents = XProperties::frameExtents(cardinals({1, 2, 20, 4}));
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->left, 1u);
    EXPECT_EQ(extents->right, 2u);
    EXPECT_EQ(extents->top, 20u);
    EXPECT_EQ(extents->bottom, 4u);
    EXPECT_FALSE(XProperties::frameExtents(cardinals({1, 2, 3})));
    EXPECT_FALSE(XProperties::frameExtents(cardinals({0xFFFFFFFF, 0, 0, 0})));
}

TEST(XWindowFactsTest, TypesStatesAndOpacity) {
    // The test expects 4242, which is no atom the reader knows, to be skipped, while the known
    // types keep their order in the reply.
    const XProperty types = XProperty::of32(XCB_ATOM_ATOM, {4242, kAtoms[XAtom::NET_WM_WINDOW_TYPE_DIALOG],
                                                            kAtoms[XAtom::NET_WM_WINDOW_TYPE_NORMAL]});
    EXPECT_EQ(XWindowReader::windowTypes(types, kAtoms),
              (std::vector<WindowType>{WindowType::Dialog, WindowType::Normal}));
    const auto states = XWindowReader::windowStates(
        atomList({XAtom::NET_WM_STATE_HIDDEN, XAtom::NET_WM_STATE_SKIP_TASKBAR}), kAtoms);
    EXPECT_TRUE(states.hidden);
    EXPECT_TRUE(states.skipTaskbar);
    EXPECT_FALSE(states.above);

    // Opacity is the value divided by 0xFFFFFFFF: 0x80000000 gives 2147483648 / 4294967295, just
    // above 0.5, hence EXPECT_NEAR; a reply not typed CARDINAL gives nullopt.
    EXPECT_EQ(XWindowReader::opacity(cardinals({0xFFFFFFFF})), 1.0);
    EXPECT_EQ(XWindowReader::opacity(cardinals({0})), 0.0);
    EXPECT_NEAR(*XWindowReader::opacity(cardinals({0x80000000})), 0.5, 1e-9);
    EXPECT_EQ(XWindowReader::opacity(XProperty::of32(XCB_ATOM_INTEGER, {5})), std::nullopt);
}

// The rows fix the order of precedence: a known type sets the layer on its own, even over above;
// then override-redirect gives 102, even for a Normal window marked above; then above gives 3 and
// below gives -1. Only the first listed type counts, and Menu, like a plain window, stays at 0.
TEST(XWindowFactsTest, LayerFollowsTypeThenOverrideRedirectThenState) {
    struct Case {
        const char* name;
        std::vector<WindowType> types;
        bool overrideRedirect;
        bool above;
        bool below;
        std::int64_t layer;
    };
    const Case cases[] = {
        {"plain", {}, false, false, false, 0},
        {"desktop", {WindowType::Desktop}, false, false, false, -2147483623},
        {"dock", {WindowType::Dock}, false, false, false, 20},
        {"notification", {WindowType::Notification}, false, false, false, 25},
        {"popup menu", {WindowType::PopupMenu}, true, false, false, 101},
        {"dropdown menu", {WindowType::DropdownMenu}, true, false, false, 101},
        {"combo", {WindowType::Combo}, true, false, false, 101},
        {"tooltip", {WindowType::Tooltip}, true, false, false, 200},
        {"dnd", {WindowType::Dnd}, true, false, false, 500},
        {"override-redirect", {}, true, false, false, 102},
        {"override-redirect normal", {WindowType::Normal}, true, true, false, 102},
        {"above", {}, false, true, false, 3},
        {"below", {}, false, false, true, -1},
        {"dialog above", {WindowType::Dialog}, false, true, false, 3},
        {"dock above", {WindowType::Dock}, false, true, false, 20},
        {"first type counts", {WindowType::Normal, WindowType::Dock}, false, false, false, 0},
        {"torn-off menu", {WindowType::Menu}, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // Fields not set from the row keep their defaults, so each row isolates the types,
        // override-redirect and the two states.
        WindowFacts facts;
        facts.types = c.types;
        facts.overrideRedirect = c.overrideRedirect;
        facts.states.above = c.above;
        facts.states.below = c.below;
        EXPECT_EQ(facts.layer(), c.layer) << c.name;
    }
}

// Baseline window: the frame differs from the client, so it counts as reparented, the name carries
// an invalid byte, and the server's pid 99 differs from the pid of 4321 that the window claims, so
// the tests can tell which source was used.
RawWindow sampleWindow() {
    RawWindow raw;
    raw.client = 0x1200007;
    raw.frame = 0x400012;
    raw.managed = true;
    raw.viewable = true;
    raw.clientRect = Rect(105, 130, 300, 200);
    raw.netWmName = utf8("Editor \xFF");
    raw.wmName = XProperty::of8(XCB_ATOM_STRING, "Old name");
    raw.wmClass = XProperty::of8(XCB_ATOM_STRING, std::string_view("edit\0Edit\0", 10));
    raw.netWmPid = cardinals({4321});
    raw.clientMachine = XProperty::of8(XCB_ATOM_STRING, "box");
    raw.frameExtents = cardinals({2, 6, 30, 4});
    raw.resourcePid = 99;
    return raw;
}

TEST(XWindowFactsTest, ParsesAWindowInTheGlobalSpace) {
    // Point{100, 0} is the primary monitor's corner in root coordinates, and "box" is the local
    // host name compared with WM_CLIENT_MACHINE.
    const WindowFacts facts = XWindowReader::parse(sampleWindow(), kAtoms, Point{100, 0}, "box");
    EXPECT_EQ(facts.id, 0x1200007u);
    EXPECT_EQ(facts.pid, 99);
    // The UTF-8 name wins over WM_NAME even with a bad byte; sanitizing replaces that byte rather
    // than falling back.
    EXPECT_EQ(facts.title, "Editor " + kReplacement);
    EXPECT_EQ(facts.instanceName, "edit");
    EXPECT_EQ(facts.className, "Edit");
    // Client grown by the extents, then moved so the primary's corner is (0, 0).
    EXPECT_EQ(facts.frame, Rect(3, 100, 308, 234));
    EXPECT_EQ(facts.alpha, 1.0);
    EXPECT_TRUE(facts.isOnScreen());
    EXPECT_EQ(facts.effectiveType(), WindowType::Normal);
    // No WM_PROTOCOLS reply, so WM_DELETE_WINDOW is not offered.
    EXPECT_FALSE(facts.acceptsDelete);
}

// Bounds are the outer rectangle: the X border lies outside a window's own
// area, and outside the frame that the extents describe.
TEST(XWindowFactsTest, BoundsTakeInTheBorder) {
    // Expected rects, for the sample client at (105, 130), 300 by 200: border b moves the corner
    // by -b and adds 2b to each side's length, so border 5 gives (100, 125, 310, 210). For a
    // framed client the border applies to the frame rect (103, 100, 308, 234), and border 2 gives
    // (101, 98, 312, 238).
    struct Case {
        const char* name;
        bool reparented;
        std::uint32_t border;
        std::optional<std::vector<std::uint32_t>> extents;
        Rect expected;
    };
    // The last two rows show the reader requires both a frame and extents before it uses either:
    // without extents the framed client keeps its own rect and ignores the border, and without a
    // frame the extents are ignored while the border still applies.
    const Case cases[] = {
        {"top-level window, no border", false, 0, std::nullopt, Rect(105, 130, 300, 200)},
        {"top-level window, border 1", false, 1, std::nullopt, Rect(104, 129, 302, 202)},
        {"top-level window, border 5", false, 5, std::nullopt, Rect(100, 125, 310, 210)},
        {"framed client, frame without border", true, 0, std::vector<std::uint32_t>{2, 6, 30, 4},
         Rect(103, 100, 308, 234)},
        {"framed client, frame border 2", true, 2, std::vector<std::uint32_t>{2, 6, 30, 4},
         Rect(101, 98, 312, 238)},
        {"framed client without extents", true, 2, std::nullopt, Rect(105, 130, 300, 200)},
        // Left behind by a window manager that died: the client is back on the root.
        {"top-level window with extents", false, 1, std::vector<std::uint32_t>{2, 6, 30, 4},
         Rect(104, 129, 302, 202)},
    };
    for (const auto& c : cases) {
        RawWindow raw = sampleWindow();
        // A frame equal to the client marks a window that was never reparented.
        raw.frame = c.reparented ? 0x400012 : raw.client;
        raw.topBorder = c.border;
        raw.frameExtents = c.extents ? cardinals(*c.extents) : XProperty{};
        EXPECT_EQ(XWindowReader::parse(raw, kAtoms, Point{}, "box").frame, c.expected) << c.name;
    }
}

// Each field is broken in its own way: a STRING-typed _NET_WM_NAME is refused, so WM_NAME gives
// the title; two extents are ignored; opacity 0 makes alpha 0; WM_TRANSIENT_FOR with no type list
// makes the effective type Dialog; the hidden state takes the window off screen.
TEST(XWindowFactsTest, FallsBackWhenPropertiesAreMissingOrMalformed) {
    RawWindow raw = sampleWindow();
    raw.netWmName = XProperty::of8(XCB_ATOM_STRING, "wrong type");
    raw.frameExtents = cardinals({1, 2});
    raw.opacity = cardinals({0});
    raw.transientFor = XProperty::of32(XCB_ATOM_WINDOW, {0x1200001});
    raw.protocols = atomList({XAtom::WM_DELETE_WINDOW});
    raw.netWmState = atomList({XAtom::NET_WM_STATE_HIDDEN});
    WindowFacts facts = XWindowReader::parse(raw, kAtoms, Point{}, "box");
    EXPECT_EQ(facts.title, "Old name");
    EXPECT_EQ(facts.frame, Rect(105, 130, 300, 200)) << "malformed extents are ignored";
    EXPECT_EQ(facts.alpha, 0.0);
    EXPECT_EQ(facts.effectiveType(), WindowType::Dialog);
    EXPECT_TRUE(facts.acceptsDelete);
    EXPECT_FALSE(facts.isOnScreen());

    // With both names gone the title is nullopt, not an empty string.
    raw.wmName = XProperty{};
    facts = XWindowReader::parse(raw, kAtoms, Point{}, "box");
    EXPECT_EQ(facts.title, std::nullopt);
}

// The server's resource pid is used whenever it is non-zero. A window's own _NET_WM_PID is used
// only without it, and only when WM_CLIENT_MACHINE equals the local name exactly, so a longer
// name, a name sharing only the first label, or an empty name is refused. A zero claim, a zero
// from the server and a claim of 0x80000000 or more give no pid.
TEST(XWindowFactsTest, PidIsTheServersElseTheWindowsClaimFromExactlyThisHost) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> resourcePid;
        std::optional<std::uint32_t> netWmPid;
        std::optional<std::string> machine;
        std::optional<std::int32_t> pid;
    };
    const Case cases[] = {
        // Any client can claim any pid: the server's answer wins.
        {"claim of a victim's pid from this machine", 99, 4321, "box", 99},
        {"claim without a server pid", std::nullopt, 4321, "box", 4321},
        {"claim from a host whose first label is ours", std::nullopt, 4321, "box.evil.example", std::nullopt},
        {"claim from a longer host name", std::nullopt, 4321, "box.lan", std::nullopt},
        {"claim from another machine", 99, 4321, "elsewhere", 99},
        {"claim without a machine", 99, 4321, std::nullopt, 99},
        {"remote client", std::nullopt, 4321, "elsewhere", std::nullopt},
        {"zero claim", std::nullopt, 0u, "box", std::nullopt},
        {"claim beyond 32-bit pids", std::nullopt, 0x80000000u, "box", std::nullopt},
        {"empty host name", std::nullopt, 4321, "", std::nullopt},
        {"zero from the server", 0u, std::nullopt, std::nullopt, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        RawWindow raw = sampleWindow();
        raw.resourcePid = c.resourcePid;
        // An empty XProperty stands for a property the window does not have.
        raw.netWmPid = c.netWmPid ? cardinals({*c.netWmPid}) : XProperty{};
        raw.clientMachine = c.machine ? XProperty::of8(XCB_ATOM_STRING, *c.machine) : XProperty{};
        EXPECT_EQ(XWindowReader::parse(raw, kAtoms, Point{}, "box").pid, c.pid) << c.name;
    }
}

TEST(WindowDictionaryTest, ParsesBackIntoTheSameRecord) {
    const WindowFacts facts = XWindowReader::parse(sampleWindow(), kAtoms, Point{}, "box");
    // The dictionary must round-trip: WindowInfoParser reads back the same id, pid, title, bounds,
    // layer, alpha and on-screen flag that the reader produced, and the owner name passed in.
    const Dictionary entry = WindowServer::windowDictionary(facts, std::string("edit"));
    for (const char* absent : {"kCGWindowMemoryUsage", "kCGWindowSharingState", "kCGWindowStoreType",
                               "kCGWindowBackingLocationVideoMemory"}) {
        EXPECT_EQ(find(entry, absent), nullptr) << absent;
    }
    const auto record = WindowInfoParser::parse(entry, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, facts.id);
    EXPECT_EQ(record->ownerPID, 99);
    EXPECT_EQ(record->ownerName, "edit");
    EXPECT_EQ(record->title, facts.title);
    EXPECT_EQ(record->bounds, facts.frame);
    EXPECT_EQ(record->layer, 0);
    EXPECT_EQ(record->alpha, 1.0);
    EXPECT_TRUE(record->isOnScreen);

    // With no pid, title or owner name, the keys are left out of the dictionary entirely rather
    // than written with empty values.
    WindowFacts unknown = facts;
    unknown.pid.reset();
    unknown.title.reset();
    const Dictionary bare = WindowServer::windowDictionary(unknown, std::nullopt);
    EXPECT_EQ(find(bare, "kCGWindowOwnerPID"), nullptr);
    EXPECT_EQ(find(bare, "kCGWindowOwnerName"), nullptr);
    EXPECT_EQ(find(bare, "kCGWindowName"), nullptr);
}

TEST(WindowDictionaryTest, OwnerIsTheApplicationRecordsNameElseTheProcessName) {
    using WindowServer::ownerName;
    const std::optional<std::string> none;
    // Spellings of this program's own name, and a class that is not one.
    const std::optional<std::string> cls = test::ownNameRespelt();
    std::optional<std::string> inst = *cls;
    // The instance is the class with each underscore turned into a hyphen, so the two spell the
    // same name differently.
    std::transform(inst->begin(), inst->end(), inst->begin(), [](char c) { return c == '_' ? '-' : c; });
    const std::optional<std::string> other = "Other";
    const std::int32_t self = ::getpid();
    // This test program lies in no bundle and has no desktop entry: its record
    // takes the first class of its windows that spells its own name, whichever
    // window asks.
    const std::vector<WindowClass> record{
        {none, none}, {std::string("a"), other}, {inst, cls}, {std::string("b"), std::string("B")}};
    // Both the matching window and a window with no class get the record's matching class, so the
    // answer does not depend on which window asks.
    for (const auto& [instance, windowClass] : {std::pair{inst, cls}, std::pair{none, none}}) {
        EXPECT_EQ(ownerName(self, record, instance, windowClass), cls);
    }
    // A record with only an instance that spells the name yields that instance.
    EXPECT_EQ(ownerName(self, {{inst, none}}, none, none), inst);
    // Nothing in the record names the process, so the process name read from the proc filesystem
    // is used.
    EXPECT_EQ(ownerName(self, {{none, none}}, none, none), ProcFs::name(self));
    // A class any client could have written, which is not the process's name.
    EXPECT_EQ(ownerName(self, {{other, other}}, other, other), ProcFs::name(self));
    // No record (no managed client window): the process name.
    EXPECT_EQ(ownerName(self, {}, inst, cls), ProcFs::name(self));
    // 0x3FFFFFFF is above any kernel's largest pid.
    EXPECT_EQ(ownerName(0x3FFFFFFF, record, none, cls), cls);
    // With no pid at all, the window's own class is used, then its instance, then nothing.
    EXPECT_EQ(ownerName(std::nullopt, {}, inst, cls), cls);
    EXPECT_EQ(ownerName(std::nullopt, {}, inst, none), inst);
    EXPECT_EQ(ownerName(std::nullopt, {}, none, none), std::nullopt);
}

// Each entry is width, height, then width times height ARGB pixels in row order: a 2 by 2 image
// and then a 3 by 2 one; the larger wins. Its sixth pixel, index 5, lands at (2, 1).
TEST(WindowIconTest, TakesTheLargestWellFormedImage) {
    std::vector<std::uint32_t> value = {2, 2, 1, 2, 3, 4, 3, 2, 0xFF112233, 0x80FFFFFF, 0, 0, 0, 0xFFABCDEF};
    QImage icon = X11Clients::largestIcon(value.data(), value.size());
    ASSERT_EQ(icon.size(), QSize(3, 2));
    EXPECT_EQ(icon.pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(icon.pixel(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(icon.pixel(2, 1), 0xFFABCDEFu);

    // A cut or absurd entry ends the list; what came before stays.
    value.insert(value.end(), {100, 100, 1, 2});
    EXPECT_EQ(X11Clients::largestIcon(value.data(), value.size()).size(), QSize(3, 2));
    // A zero width ends the list before any image is taken, so the result is null.
    const std::vector<std::uint32_t> zero = {0, 5, 1, 2, 3};
    EXPECT_TRUE(X11Clients::largestIcon(zero.data(), zero.size()).isNull());
    // A size whose pixel count cannot fit in the data is refused.
    const std::vector<std::uint32_t> huge = {0xFFFFFFFF, 0xFFFFFFFF, 1};
    EXPECT_TRUE(X11Clients::largestIcon(huge.data(), huge.size()).isNull());
    // A count of 1 cannot hold even the width and height.
    EXPECT_TRUE(X11Clients::largestIcon(value.data(), 1).isNull());
    EXPECT_TRUE(X11Clients::largestIcon(nullptr, 0).isNull());
}

// The primary monitor is moved to the front, and every frame is shifted so that its corner becomes
// (0, 0): the left monitor at (0, 0) becomes (-1920, -200). rootFrame keeps the root coordinates.
// The root size passed in, 3200 by 1224, is the union of the two monitors.
TEST(DisplaysArrangeTest, FramesAreRelativeToThePrimaryWhichComesFirst) {
    std::vector<RawMonitor> raw(2);
    raw[0].frame = Rect(0, 0, 1920, 1080);
    raw[0].output = 66;
    raw[1].frame = Rect(1920, 200, 1280, 1024);
    raw[1].primary = true;
    // Names pair with the monitors in their order in raw, before the primary is moved.
    const auto displays = Displays::arrange(raw, {"left", "right"}, 3200, 1224);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "right");
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[0].id, 2u) << "no output: its 1-based position";
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 1280, 1024));
    EXPECT_EQ(displays[1].name, "left");
    EXPECT_FALSE(displays[1].isPrimary);
    EXPECT_EQ(displays[1].id, 66u);
    EXPECT_EQ(displays[1].frame, Rect(-1920, -200, 1920, 1080));
    EXPECT_EQ(displays[1].rootFrame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(Displays::globalOrigin(raw), (Point{1920, 200}));
}

TEST(DisplaysArrangeTest, FirstMonitorIsPrimaryWhenNoneIsAndRootStandsInForNone) {
    std::vector<RawMonitor> raw(2);
    raw[0].frame = Rect(100, 0, 800, 600);
    raw[1].frame = Rect(0, 0, 100, 600);
    // With no monitor marked primary, the first in raw order takes the role, and the others are
    // placed relative to its corner at (100, 0).
    const auto displays = Displays::arrange(raw, {"a", "b"}, 900, 600);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[0].name, "a");
    EXPECT_EQ(displays[1].frame, Rect(-100, 0, 100, 600));

    // With no monitors, one primary display covering the whole root stands in, and the global
    // origin is (0, 0).
    const auto root = Displays::arrange({}, {}, 1920, 1080);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_TRUE(root[0].isPrimary);
    EXPECT_EQ(root[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(Displays::globalOrigin({}), (Point{0, 0}));
}

} // namespace
} // namespace paneprobe
