// The window list read from a live X server with openbox managing windows.
#include "platform/applications/WindowServer.h"
#include "core/WindowInfoParser.h"
#include "platform/process/ProcFs.h"
#include "tests/support/WindowListProbe.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace paneprobe {
namespace {

using test::boundsOf;
using test::findWindow;
using test::numberAt;
using test::positionOf;
using test::TestWindowSpec;
using test::textAt;
using namespace WindowServer;
namespace Key = WindowInfoParser::Key;

// A pid no process can have (above the kernel's largest pid_max).
constexpr std::uint32_t kNoSuchPid = 0x3FFFFFFF;

// Each test gets its own test client whose windows are looked up in the live window list; openbox
// must be running.
class WindowServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(XConnection::shared().isConnected());
        ASSERT_TRUE(client.hasWindowManager()) << "these tests expect openbox";
    }

    xcb_window_t create(TestWindowSpec spec) {
        const xcb_window_t window = client.create(spec);
        EXPECT_NE(window, XCB_WINDOW_NONE);
        return window;
    }

    test::XTestClient client;
};

// One managed window with a UTF-8 title, half opacity and a position; its entry must report the
// frame's rectangle, the title, alpha 0.5, layer 0, on screen, and this process's pid and name.
TEST_F(WindowServerTest, ListsAManagedWindowWithItsFrameAndFacts) {
    TestWindowSpec spec;
    spec.netWmName = "Report \xC3\xA9t\xC3\xA9";
    // Half of the full 0xFFFFFFFF opacity, so alpha is only near 0.5, which is why EXPECT_NEAR is
    // used below.
    spec.opacity = 0x80000000;
    spec.x = 200;
    spec.y = 150;
    const xcb_window_t window = create(spec);

    const Array list = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    const Dictionary* entry = findWindow(list, window);
    ASSERT_NE(entry, nullptr);
    // The frame window of openbox, measured independently, is the bounds.
    const xcb_window_t frame = client.frameOf(window);
    ASSERT_NE(frame, window) << "openbox reparents its clients";
    EXPECT_EQ(boundsOf(*entry), client.outerRect(frame));
    EXPECT_EQ(textAt(*entry, Key::name), "Report \xC3\xA9t\xC3\xA9");
    EXPECT_NEAR(*numberAt(*entry, Key::alpha), 0.5, 1e-6);
    EXPECT_EQ(numberAt(*entry, Key::layer), 0.0);
    EXPECT_EQ(numberAt(*entry, Key::isOnscreen), 1.0);
    // No _NET_WM_PID: the X-Resource extension names this process.
    EXPECT_EQ(numberAt(*entry, Key::ownerPID), static_cast<double>(::getpid()));
    // This program has no bundle or desktop entry, and its window class
    // ("PaneprobeTest") does not spell its own name: its process name names it.
    EXPECT_EQ(textAt(*entry, Key::ownerName), ProcFs::name(::getpid()));
    // The frame itself is not a listed window.
    EXPECT_FALSE(positionOf(list, frame));
}

// The ids of a read, front to back, and how many requests it sent (counted by
// the connection's sequence numbers, so nothing here depends on timing).
struct CountedRead {
    std::vector<std::uint32_t> ids;
    unsigned requests = 0;
};

// Brackets the read with two GetInputFocus requests; the gap between their sequence numbers, less
// one for the closing request, is how many requests the read sent. For example, sequences 100 and
// 131 give 131 - 100 - 1 = 30.
CountedRead countedRead() {
    xcb_connection_t* c = XConnection::shared().connection();
    const unsigned before = xcb_get_input_focus(c).sequence;
    const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    const unsigned after = xcb_get_input_focus(c).sequence;
    // The flush sends out the buffered focus requests.
    xcb_flush(c);
    CountedRead read;
    read.requests = after - before - 1;
    // Collects the ids in list order; an entry without a number becomes 0.
    for (const Value& value : list) {
        read.ids.push_back(
            static_cast<std::uint32_t>(numberAt(*value.dictionary(), Key::number).value_or(0)));
    }
    return read;
}

// Any client may rewrite the root's client list: the tree decides which
// windows exist, and ids that are not in it cost no request.
TEST_F(WindowServerTest, TheClientListNeverDecidesWhichWindowsExist) {
    // Three managed windows set 50 pixels apart, whose ids must all appear in the list.
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 3; ++i) {
        TestWindowSpec spec;
        spec.netWmName = "Listed " + std::to_string(i);
        spec.x = static_cast<std::int16_t>(100 + 50 * i);
        windows.push_back(create(spec));
    }
    const CountedRead truthful = countedRead();
    for (const xcb_window_t window : windows) {
        EXPECT_NE(std::find(truthful.ids.begin(), truthful.ids.end(), window), truthful.ids.end());
    }

    // 65,536 ids counting up from 0x7F000000, none of which is a window here.
    std::vector<std::uint32_t> bogus(65536);
    for (std::size_t i = 0; i < bogus.size(); ++i) {
        bogus[i] = 0x7F000000u + static_cast<std::uint32_t>(i);
    }
    struct Case {
        const char* name;
        std::vector<std::uint32_t> list;
    };
    const Case cases[] = {
        {"one window", {windows[0]}},
        {"65,536 ids of no window", bogus},
        {"empty", {}},
    };
    // Each case overwrites the root's _NET_CLIENT_LIST_STACKING; the ids read must stay exactly
    // those of the truthful read whatever the property says.
    for (const auto& c : cases) {
        client.setProperty(client.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", 32, c.list.data(),
                           static_cast<std::uint32_t>(c.list.size()));
        client.sync();
        const CountedRead read = countedRead();
        EXPECT_EQ(read.ids, truthful.ids) << c.name;
        // A client list that names fewer frames leaves a few more WM_STATE
        // reads; none are sent for ids outside the tree.
        EXPECT_LE(read.requests, 4 * truthful.requests) << c.name;
    }
}

// xprop's reading of a window's WM_NAME in a UTF-8 locale: the text between
// the quotes of `WM_NAME(COMPOUND_TEXT) = "…"`.
std::optional<std::string> xpropName(xcb_window_t window) {
    // LC_ALL=C.UTF-8 makes xprop print the title in UTF-8.
    const std::string command = "LC_ALL=C.UTF-8 xprop -id " + std::to_string(window) + " WM_NAME";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    ::pclose(pipe);
    // Takes the text from the first '= "' up to the last quote, so any quotes inside the title are
    // kept.
    const auto open = output.find("= \"");
    const auto close = output.rfind('"');
    // A close at or before open + 2 means the only quote found is the opening one; an empty title
    // between two quotes still answers an empty string.
    if (open == std::string::npos || close == std::string::npos || close <= open + 2) {
        return std::nullopt;
    }
    // Skips the three characters of '= "' and stops before the closing quote.
    return output.substr(open + 3, close - open - 3);
}

// Old clients (xterm among them) set only WM_NAME, in compound text: every
// character set reads as xprop reads it.
TEST_F(WindowServerTest, CompoundTextTitlesReadAsXpropReadsThem) {
    // Each case pairs raw COMPOUND_TEXT bytes with the UTF-8 title expected back, and the read
    // title must also equal xprop's reading of it.
    struct Case {
        const char* name;
        std::string compoundText;
        std::string title;
    };
    const Case cases[] = {
        {"Greek", "\x1B-F\xF4\xE1", "\xCF\x84\xCE\xB1"},
        {"Cyrillic", "\x1B-L\xB6\xD6", "\xD0\x96\xD0\xB6"},
        {"Japanese", "\x1B$(BCfJ8", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"Chinese", "\x1B$)A\xB0\xA1", "\xE5\x95\x8A"},
        {"mixed",
         "xc-\xFCn\xEF \x1B%G\xE2\x9C\x93\x1B%@ \x1B%G\xF0\x9F\x90\xA7\x1B%@ \x1B-F\xF4 \x1B-L\xB6\xD6",
         "xc-\xC3\xBCn\xC3\xAF \xE2\x9C\x93 \xF0\x9F\x90\xA7 \xCF\x84 \xD0\x96\xD0\xB6"},
    };
    // All the windows are made first and synced once, and then read in a single list.
    std::vector<xcb_window_t> windows;
    for (const auto& c : cases) {
        TestWindowSpec spec;
        const xcb_window_t window = create(spec);
        client.setProperty(window, "WM_NAME", "COMPOUND_TEXT", 8, c.compoundText.data(),
                           static_cast<std::uint32_t>(c.compoundText.size()));
        windows.push_back(window);
    }
    client.sync();
    const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Dictionary* entry = findWindow(list, windows[i]);
        ASSERT_NE(entry, nullptr) << cases[i].name;
        EXPECT_EQ(textAt(*entry, Key::name), cases[i].title) << cases[i].name;
        EXPECT_EQ(textAt(*entry, Key::name), xpropName(windows[i])) << cases[i].name;
    }
}

// Under openbox a framed window covers its frame, whatever border it asked
// for; an override-redirect window (a menu) covers its own border.
TEST_F(WindowServerTest, BoundsTakeInTheBorder) {
    // Borders of 0, 1 and 5, each for a framed window and for an override-redirect one.
    for (const std::uint16_t border : {0, 1, 5}) {
        for (const bool overrideRedirect : {false, true}) {
            TestWindowSpec spec;
            spec.x = 150;
            spec.y = 120;
            spec.borderWidth = border;
            spec.overrideRedirect = overrideRedirect;
            const xcb_window_t window = create(spec);
            const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
            const Dictionary* entry = findWindow(list, window);
            ASSERT_NE(entry, nullptr);
            // A framed window's bounds are its frame's; an override-redirect window's are its own.
            const xcb_window_t top = overrideRedirect ? window : client.frameOf(window);
            EXPECT_EQ(boundsOf(*entry), client.outerRect(top)) << border << (overrideRedirect ? " menu" : "");
            if (overrideRedirect) {
                // An unframed window's outer size is its size plus the border on both sides: with
                // border 5 that is 330 by 210, at 150,120.
                EXPECT_EQ(boundsOf(*entry), Rect(150, 120, 320 + 2 * border, 200 + 2 * border)) << border;
            }
            client.destroy(window);
        }
    }
}

// Toolkits map helper windows without WM_CLASS: every window of a process
// carries the one name of its application record.
TEST_F(WindowServerTest, EveryWindowOfAProcessHasOneOwnerName) {
    // A client whose windows belong to a child process running /bin/sleep, so the owner pid
    // expected is that child's.
    test::XTestClient owned(test::XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(owned.ok());
    // The dialog's class spells the process's own name, so it names the record.
    const std::string name = "Sleep";
    TestWindowSpec dialog;
    dialog.netWmName = "Dialog";
    dialog.instanceName = "dialog";
    dialog.className = name;
    TestWindowSpec helper;
    helper.width = 10;
    helper.height = 10;
    // A small helper with no WM_CLASS at all, and a menu copied from it that is override-redirect.
    helper.instanceName.clear();
    helper.className.clear();
    TestWindowSpec menu = helper;
    menu.overrideRedirect = true;
    const xcb_window_t windows[] = {owned.create(dialog), owned.create(helper), owned.create(menu)};
    const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    for (const xcb_window_t window : windows) {
        ASSERT_NE(window, XCB_WINDOW_NONE);
        const Dictionary* entry = findWindow(list, window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(numberAt(*entry, Key::ownerPID), static_cast<double>(owned.ownerPid()));
        EXPECT_EQ(textAt(*entry, Key::ownerName), name) << window;
        // The window asked for alone (a menu too) names its owner the same way.
        const Array one = copyWindowInfo(kCGWindowListOptionIncludingWindow, window);
        // The request for one window must answer exactly one entry.
        ASSERT_EQ(one.size(), 1u) << window;
        EXPECT_EQ(textAt(*one[0].dictionary(), Key::ownerName), name) << window;
    }
}

TEST_F(WindowServerTest, TitlesPidsAndOwnerNamesFallBack) {
    struct Case {
        const char* name;
        std::optional<std::string> netWmName;
        std::optional<std::string> wmName;
        std::optional<std::uint32_t> pid;
        std::optional<std::string> machine;
        std::optional<std::string> title;
        double expectedPid;
        std::optional<std::string> owner;
    };
    // Every case expects this process's pid, the one the server knows, not any _NET_WM_PID claim.
    const double self = ::getpid();
    const std::optional<std::string> selfName = ProcFs::name(::getpid());
    // Each case gives the title properties, the claimed pid and machine, and the title, pid and
    // owner name expected; invalid bytes and a Latin-1 WM_NAME must come back as valid UTF-8.
    const Case cases[] = {
        {"invalid UTF-8", "Bad \xFF title \xE2\x82", std::nullopt, std::nullopt, std::nullopt,
         "Bad \xEF\xBF\xBD title \xEF\xBF\xBD", self, selfName},
        {"Latin-1 WM_NAME", std::nullopt, "Caf\xE9", std::nullopt, std::nullopt, "Caf\xC3\xA9", self,
         selfName},
        {"_NET_WM_NAME wins", "New", "Old", std::nullopt, std::nullopt, "New", self, selfName},
        {"no title", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, self, selfName},
        // A claimed pid never replaces the one the server knows: neither one
        // that no process has nor a live one of another program.
        {"_NET_WM_PID of no process", "Here", std::nullopt, kNoSuchPid, std::nullopt, "Here", self, selfName},
        {"_NET_WM_PID of the parent", "Parent", std::nullopt, static_cast<std::uint32_t>(::getppid()),
         std::nullopt, "Parent", self, selfName},
        {"_NET_WM_PID from elsewhere", "Elsewhere", std::nullopt, kNoSuchPid, "far-away-host", "Elsewhere",
         self, selfName},
        {"_NET_WM_PID 0", "Zero", std::nullopt, 0u, std::nullopt, "Zero", self, selfName},
    };
    std::vector<xcb_window_t> windows;
    for (const auto& c : cases) {
        TestWindowSpec spec;
        spec.netWmName = c.netWmName;
        spec.wmName = c.wmName;
        spec.pid = c.pid;
        spec.clientMachine = c.machine;
        windows.push_back(create(spec));
    }
    // One full list is read after all the windows exist, and each window is then looked up in it.
    const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& c = cases[i];
        const Dictionary* entry = findWindow(list, windows[i]);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(textAt(*entry, Key::name), c.title) << c.name;
        EXPECT_EQ(numberAt(*entry, Key::ownerPID), c.expectedPid) << c.name;
        EXPECT_EQ(textAt(*entry, Key::ownerName), c.owner) << c.name;
    }
}

// Each case gives window types, states and override-redirect, together with the layer number the
// entry must report.
TEST_F(WindowServerTest, LayersFollowTypesStatesAndOverrideRedirect) {
    struct Case {
        const char* name;
        std::vector<std::string> types;
        std::vector<std::string> states;
        bool overrideRedirect;
        double layer;
    };
    const Case cases[] = {
        {"normal", {}, {}, false, 0},
        {"above", {}, {"_NET_WM_STATE_ABOVE"}, false, 3},
        {"below", {}, {"_NET_WM_STATE_BELOW"}, false, -1},
        {"dock", {"_NET_WM_WINDOW_TYPE_DOCK"}, {}, false, 20},
        {"notification", {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, {}, false, 25},
        {"desktop", {"_NET_WM_WINDOW_TYPE_DESKTOP"}, {}, false, -2147483623},
        {"popup menu", {"_NET_WM_WINDOW_TYPE_POPUP_MENU"}, {}, true, 101},
        {"tooltip", {"_NET_WM_WINDOW_TYPE_TOOLTIP"}, {}, true, 200},
        {"dnd", {"_NET_WM_WINDOW_TYPE_DND"}, {}, true, 500},
        {"override-redirect", {}, {}, true, 102},
    };
    std::vector<xcb_window_t> windows;
    for (const auto& c : cases) {
        TestWindowSpec spec;
        spec.netWmName = c.name;
        spec.types = c.types;
        spec.states = c.states;
        spec.overrideRedirect = c.overrideRedirect;
        windows.push_back(create(spec));
    }
    // Read on screen only, so every window must be mapped and shown to be found.
    const Array list = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Dictionary* entry = findWindow(list, windows[i]);
        ASSERT_NE(entry, nullptr) << cases[i].name;
        EXPECT_EQ(numberAt(*entry, Key::layer), cases[i].layer) << cases[i].name;
    }
    // Desktop elements go with option 16, nothing else does.
    const Array noDesktop = copyWindowInfo(
        kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID);
    // Only the desktop case may be missing from this list; every other window stays in it.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(positionOf(noDesktop, windows[i]).has_value(), std::string(cases[i].name) != "desktop")
            << cases[i].name;
    }
}

// Windows made later are listed ahead of earlier ones, and the override-redirect popup ahead of
// both; after first is raised it is listed ahead of second.
TEST_F(WindowServerTest, ListsFrontToBackAndFollowsARaise) {
    TestWindowSpec spec;
    spec.netWmName = "First";
    const xcb_window_t first = create(spec);
    spec.netWmName = "Second";
    const xcb_window_t second = create(spec);
    spec.netWmName = "Popup";
    spec.overrideRedirect = true;
    const xcb_window_t popup = create(spec);

    // A lower position means nearer the front.
    Array list = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    ASSERT_TRUE(positionOf(list, first) && positionOf(list, second) && positionOf(list, popup));
    EXPECT_LT(*positionOf(list, popup), *positionOf(list, second));
    EXPECT_LT(*positionOf(list, second), *positionOf(list, first));

    ASSERT_TRUE(client.raise(first));
    list = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    ASSERT_TRUE(positionOf(list, first) && positionOf(list, second));
    EXPECT_LT(*positionOf(list, first), *positionOf(list, second));
}

// An iconified window stays in the full list, marked as not on screen and keeping its title, but
// is missing from the on-screen list.
TEST_F(WindowServerTest, IconifiedWindowIsListedOnlyWithAllAndNotOnScreen) {
    TestWindowSpec spec;
    spec.netWmName = "Minimised";
    const xcb_window_t window = create(spec);
    ASSERT_TRUE(client.iconify(window));

    const Array all = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    const Dictionary* entry = findWindow(all, window);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(numberAt(*entry, Key::isOnscreen), 0.0);
    EXPECT_EQ(textAt(*entry, Key::name), "Minimised");
    EXPECT_FALSE(positionOf(copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID), window));
}

// Windows that were never mapped are missing even from the full list, whether managed or
// override-redirect.
TEST_F(WindowServerTest, UnmappedWindowsAreNotListed) {
    TestWindowSpec spec;
    spec.netWmName = "Never shown";
    spec.map = false;
    const xcb_window_t hidden = create(spec);
    spec.netWmName = "Hidden popup";
    spec.overrideRedirect = true;
    const xcb_window_t popup = create(spec);
    const Array all = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    EXPECT_FALSE(positionOf(all, hidden));
    EXPECT_FALSE(positionOf(all, popup));
}

// Asking for one window answers exactly its entry from the full list, and nothing for its frame,
// the root, the null id or a destroyed window.
TEST_F(WindowServerTest, IncludingWindowAnswersThatWindowAlone) {
    TestWindowSpec spec;
    spec.netWmName = "Alone";
    const xcb_window_t window = create(spec);
    spec.netWmName = "Other";
    create(spec);

    const Array one = copyWindowInfo(kCGWindowListOptionIncludingWindow, window);
    ASSERT_EQ(one.size(), 1u);
    const Array all = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    ASSERT_NE(findWindow(all, window), nullptr);
    EXPECT_EQ(*one[0].dictionary(), *findWindow(all, window)) << "the same entry as in the full list";

    // Not listed: the window manager's frame, the root, nothing, a destroyed window.
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, client.frameOf(window)).empty());
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, client.root()).empty());
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, kCGNullWindowID).empty());
    client.destroy(window);
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, window).empty());
}

// An iconified window is answered alone, but not once the on-screen option is added.
TEST_F(WindowServerTest, IncludingWindowHonoursTheOnScreenOption) {
    TestWindowSpec spec;
    spec.netWmName = "Iconic";
    const xcb_window_t window = create(spec);
    ASSERT_TRUE(client.iconify(window));
    EXPECT_EQ(copyWindowInfo(kCGWindowListOptionIncludingWindow, window).size(), 1u);
    EXPECT_TRUE(
        copyWindowInfo(kCGWindowListOptionIncludingWindow | kCGWindowListOptionOnScreenOnly, window).empty());
}

// Lists are read while a second client on another thread keeps making and destroying windows;
// every entry read must still be complete and parse.
TEST_F(WindowServerTest, ReadsWhileAnotherClientCreatesAndDestroysWindows) {
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<int> churned{0};
    // The other client has its own connection and runs on its own thread until stop is set.
    std::thread churn([&] {
        test::XTestClient other;
        if (!other.ok()) {
            failed = true;
            return;
        }
        for (int i = 0; !stop; ++i) {
            TestWindowSpec spec;
            spec.netWmName = "Churn " + std::to_string(i);
            // Every third window is override-redirect, every other one claims the pid no process
            // has, and every fourth is kept until the client closes.
            spec.overrideRedirect = i % 3 == 0;
            spec.pid = i % 2 ? std::optional<std::uint32_t>(kNoSuchPid) : std::nullopt;
            spec.x = static_cast<std::int16_t>(i % 800);
            spec.waitUntilShown = false;
            const xcb_window_t window = other.create(spec);
            if (i % 4 != 0) {
                other.destroy(window); // some live on until the client goes
            }
            ++churned;
        }
    });
    // The reads go on until the other client has made many windows under
    // them, however little time the machine gives its thread.
    constexpr int kRounds = 150;
    constexpr int kChurned = 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t seen = 0;
    // Runs at least 150 rounds and until 60 windows have been churned, but stops early if the
    // other client failed or after 60 seconds.
    for (int round = 0;
         (round < kRounds || churned < kChurned) && !failed && std::chrono::steady_clock::now() < deadline;
         ++round) {
        // Odd rounds read the full list and even rounds the on-screen list.
        const Array list = copyWindowInfo(
            round % 2 ? kCGWindowListOptionAll : kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        std::vector<Dictionary> entries;
        for (const Value& value : list) {
            ASSERT_NE(value.dictionary(), nullptr);
            const Dictionary& entry = *value.dictionary();
            // Each entry must be complete and in range even though its window may have vanished
            // during the read.
            const auto bounds = boundsOf(entry);
            ASSERT_TRUE(bounds);
            EXPECT_TRUE(std::isfinite(bounds->origin.x) && std::isfinite(bounds->origin.y));
            EXPECT_GE(bounds->size.width, 0);
            EXPECT_GE(bounds->size.height, 0);
            const auto alpha = numberAt(entry, Key::alpha);
            ASSERT_TRUE(alpha);
            EXPECT_TRUE(*alpha >= 0 && *alpha <= 1);
            EXPECT_TRUE(numberAt(entry, Key::number).value_or(0) > 0);
            EXPECT_TRUE(numberAt(entry, Key::ownerPID).value_or(0) > 0);
            EXPECT_TRUE(numberAt(entry, Key::layer));
            EXPECT_TRUE(numberAt(entry, Key::isOnscreen));
            entries.push_back(entry);
        }
        // Every entry is a usable record.
        EXPECT_EQ(WindowInfoParser::parseList(entries).size(), entries.size());
        // Counts entries across all rounds, so the test can require that some were read at all.
        seen += entries.size();
    }
    // Stops the churn and joins the thread before its results are checked.
    stop = true;
    churn.join();
    ASSERT_FALSE(failed) << "the other client could not connect";
    EXPECT_GE(churned.load(), kChurned);
    EXPECT_GT(seen, 0u);
}

// A display where no server answers: the connection is not connected, and both kinds of read
// answer empty.
TEST(WindowServerNoServerTest, AnUnreachableDisplayAnswersEmpty) {
    const auto connection = XConnection::open(":4711");
    EXPECT_FALSE(connection->isConnected());
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID, *connection).empty());
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, 42, *connection).empty());
}

// The threadsafe style runs the child in a freshly started test binary, so the shared connection
// is first made there, with DISPLAY unset, and leaves the other tests untouched.
TEST(WindowServerNoServerDeathTest, NoDisplayAnswersEmptyEverywhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            const bool empty = !XConnection::shared().isConnected() &&
                               copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID).empty() &&
                               copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID).empty();
            std::_Exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace paneprobe
