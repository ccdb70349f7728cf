// Closing one window through the Accessibility stand-in, against the fixture
// application and windows made by the test, under openbox.
#include "app/services/AccessibilityWindowService.h"
#include "app/services/WindowEnumerationService.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace paneprobe {
namespace {

namespace AX = AccessibilityWindowService;
using AX::Match;

// The expected sentences are compared whole, so they must match the service's wording character
// for character.
const char* const kTwinSentence =
    "2 windows of this app share the same position and size, so Paneprobe cannot tell "
    "which one Close would affect. Quit or restart the app instead.";
const char* const kNoMatchSentence =
    "No managed window of this program matches the selected window's position and size. Menus, tooltips "
    "and other pop-ups cannot be closed on their own.";
const char* const kGoneSentence = "The windows of this program cannot be listed; it may have just quit.";

// Lists every window and keeps those whose ownerPID equals pid. The tests pass this list as the
// sameProcess set that twin detection compares against.
std::vector<WindowInfo> windowsOf(std::int32_t pid) {
    auto all = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    std::erase_if(all, [pid](const WindowInfo& w) { return w.ownerPID != pid; });
    return all;
}

// Returns the first window whose title equals title exactly, with no trimming, or an empty
// optional when none does.
std::optional<WindowInfo> titled(const std::vector<WindowInfo>& windows, const std::string& title) {
    const auto it =
        std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.title == title; });
    return it == windows.end() ? std::nullopt : std::optional<WindowInfo>(*it);
}

// Reads the window list afresh on each call, so the result reflects whether the window exists at
// that moment.
bool listed(std::uint32_t id) {
    const auto all = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    return std::any_of(all.begin(), all.end(), [id](const WindowInfo& w) { return w.id == id; });
}

// One fixture for the tests that only look; closing ends it, so the close
// test starts its own.
class AccessibilityFixtureTest : public ::testing::Test {
  protected:
    // The fixture is started once and shared by every test in the suite. The pointer stays set
    // until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        fixture = new test::FixtureProcess();
        fixture->waitForWindows();
    }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    // A failed launch is checked here, so each test stops with launchError as its message.
    // sameProcess is read afresh before each test.
    void SetUp() override {
        ASSERT_TRUE(fixture->started()) << fixture->launchError();
        ASSERT_GE(fixture->windows().size(), test::FixtureProcess::kWindowCount);
        sameProcess = windowsOf(fixture->pid());
    }

    // A missing title is recorded as a non-fatal failure. The default WindowInfo returned then
    // lets the caller's later checks fail on their own.
    WindowInfo window(const std::string& title) const {
        auto found = titled(sameProcess, title);
        EXPECT_TRUE(found) << title;
        return found.value_or(WindowInfo{});
    }

    static test::FixtureProcess* fixture;
    std::vector<WindowInfo> sameProcess;
};

test::FixtureProcess* AccessibilityFixtureTest::fixture = nullptr;

TEST_F(AccessibilityFixtureTest, IdenticalBoundsMakeClosingUnavailable) {
    const WindowInfo twinA = window("Twin A");
    const WindowInfo twinB = window("Twin B");
    // The twin case needs exactly equal bounds. The fixture application must place Twin A and Twin
    // B at one position and size.
    ASSERT_EQ(twinA.bounds, twinB.bounds);

    EXPECT_EQ(AX::closeAvailability(twinA, sameProcess), Match::unavailable(kTwinSentence));
    // closeAvailability gives the long sentence, while close itself fails with a shorter message.
    EXPECT_EQ(AX::close(twinA, sameProcess).error().message, "Several windows share this position and size.");

    // The twin test tolerates less than one point in every coordinate.
    struct Case {
        double dx;
        double dwidth;
        bool twins;
    };
    // Only Twin B is moved, by 0.5 or 1.0 in x or width. For example, widths 400 and 400.5 still
    // count as twins, while 400 and 401 do not.
    for (const Case c : {Case{0.5, 0, true}, Case{0, 0.5, true}, Case{1.0, 0, false}, Case{0, 1.0, false}}) {
        // Each case works on a copy, so sameProcess is unchanged for the next case.
        std::vector<WindowInfo> shifted = sameProcess;
        for (WindowInfo& w : shifted) {
            if (w.id == twinB.id) {
                w.bounds = Rect(w.bounds.minX() + c.dx, w.bounds.minY(), w.bounds.width() + c.dwidth,
                                w.bounds.height());
            }
        }
        const Match match = AX::closeAvailability(twinA, shifted);
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << ", dwidth " << c.dwidth);
        if (c.twins) {
            EXPECT_EQ(match, Match::unavailable(kTwinSentence));
        } else {
            // The titles tell the two Accessibility windows apart.
            EXPECT_EQ(match, Match::unique());
        }
    }
}

TEST_F(AccessibilityFixtureTest, MatchesByGeometryAndTitle) {
    const WindowInfo main = window("Paneprobe Fixture");
    // element looks up the Accessibility window for a listed window. The frame read back from it
    // must equal the listed bounds exactly, and the window must offer a close button.
    auto found = AX::element(main);
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(AX::frame(found.value()), main.bounds);
    EXPECT_TRUE(AX::closeButton(found.value()));
    EXPECT_EQ(AX::closeAvailability(main, sameProcess), Match::unique());

    const std::string noMatch = kNoMatchSentence;
    struct Case {
        const char* name;
        Rect bounds;
        std::optional<std::string> title;
        std::optional<std::string> failure;
    };
    const Rect b = main.bounds;
    // Each case changes only main's bounds or title. A case with a failure text expects element
    // and closeAvailability both to give that text. The other cases must find the same element as
    // main.
    const Case cases[] = {
        {"half a point wider", Rect(b.minX(), b.minY(), b.width() + 0.5, b.height()), main.title,
         std::nullopt},
        {"one point wider", Rect(b.minX(), b.minY(), b.width() + 1.0, b.height()), main.title, noMatch},
        {"one point lower", Rect(b.minX(), b.minY() + 1.0, b.width(), b.height()), main.title, noMatch},
        {"untitled: geometry alone", b, std::nullopt, std::nullopt},
        {"blank title: geometry alone", b, " \n", std::nullopt},
        {"surrounding blanks are not part of the title", b, "  Paneprobe Fixture\n", std::nullopt},
        {"another title", b, "Some Other Window", noMatch},
        {"case matters", b, "paneprobe fixture", noMatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowInfo probe = main;
        probe.bounds = c.bounds;
        // A blank or absent title leaves geometry as the only test. Leading and trailing blanks
        // are ignored, but letter case must match.
        probe.title = c.title;
        auto result = AX::element(probe);
        if (c.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, *c.failure);
            EXPECT_EQ(AX::closeAvailability(probe, sameProcess), Match::unavailable(*c.failure));
        } else {
            ASSERT_TRUE(result) << result.error().message;
            // Each accepted case must resolve to the very element found for main, not just to some
            // element.
            EXPECT_EQ(result.value(), found.value());
        }
    }
}

// Uses its own fixture because the close quits the application, which would leave the suite's
// shared fixture gone for the other tests.
TEST(AccessibilityWindowServiceTest, CloseRemovesTheWindow) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    ASSERT_GE(fixture.waitForWindows().size(), test::FixtureProcess::kWindowCount);
    const auto sameProcess = windowsOf(fixture.pid());
    const auto main = titled(sameProcess, "Paneprobe Fixture");
    ASSERT_TRUE(main);
    // Confirms the window is listed before the close, so its absence afterwards shows the close
    // took effect.
    ASSERT_TRUE(listed(main->id));

    const auto closed = AX::close(*main, sameProcess);
    ASSERT_TRUE(closed) << closed.error().message;
    // A close request quits the whole fixture.
    ASSERT_TRUE(fixture.waitForExit(std::chrono::seconds(10)));
    EXPECT_FALSE(listed(main->id));
}

// Windows of a client whose connection a helper process opened, so the
// server names the helper as their owner.
class AccessibilityWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(client.ok()); }

    // Every window built from this spec shares one position and size, so two of them are twins.
    // Tests that need other geometry change the fields afterwards.
    test::TestWindowSpec spec(const std::string& title, bool deleteProtocol) const {
        test::TestWindowSpec s;
        s.netWmName = title;
        s.deleteProtocol = deleteProtocol;
        s.x = 300;
        s.y = 260;
        s.width = 240;
        s.height = 160;
        return s;
    }

    // Filters the list by the child's pid and then by id. The result is empty when the window list
    // did not include the window.
    std::optional<WindowInfo> listedWindow(xcb_window_t id) const {
        for (const WindowInfo& w : windowsOf(client.ownerPid())) {
            if (w.id == id) {
                return w;
            }
        }
        return std::nullopt;
    }

    test::XTestClient client{test::XTestClient::OwnedByChild{"/bin/sleep"}};
};

TEST_F(AccessibilityWindowsTest, WindowWithoutCloseButton) {
    const xcb_window_t id = client.create(spec("No close button", false));
    ASSERT_NE(id, XCB_WINDOW_NONE);
    const auto window = listedWindow(id);
    ASSERT_TRUE(window);
    const auto sameProcess = windowsOf(client.ownerPid());

    ASSERT_TRUE(AX::element(*window));
    EXPECT_FALSE(AX::closeButton(AX::element(*window).value()));
    EXPECT_EQ(AX::closeAvailability(*window, sameProcess),
              Match::unavailable("The app does not offer a close button for this window."));
    EXPECT_EQ(AX::close(*window, sameProcess).error().message, "No close button.");
    // The window is still viewable after the refused close, which shows nothing reached it.
    EXPECT_TRUE(client.isViewable(id)) << "nothing was sent to the window";
}

// The window list trims titles and the Accessibility title is raw; blanks
// around a title must not make its window impossible to close.
TEST_F(AccessibilityWindowsTest, ATitleWithBlanksAroundItMatchesItself) {
    const xcb_window_t id = client.create(spec("  Padded title\t ", true));
    ASSERT_NE(id, XCB_WINDOW_NONE);
    const auto window = listedWindow(id);
    ASSERT_TRUE(window);
    // displayTitle is trimmed, while the Accessibility title keeps the blanks. element must still
    // match the two.
    ASSERT_EQ(window->displayTitle(), "Padded title");

    const auto element = AX::element(*window);
    ASSERT_TRUE(element) << element.error().message;
    EXPECT_EQ(AX::closeAvailability(*window, windowsOf(client.ownerPid())), Match::unique());
    const auto closed = AX::close(*window, windowsOf(client.ownerPid()));
    EXPECT_TRUE(closed) << closed.error().message;
}

TEST_F(AccessibilityWindowsTest, UnreadableAccessibilityTitleMatchesOnGeometry) {
    test::TestWindowSpec untitled = spec("", true);
    // The name is reset rather than set to empty, so the spec carries no title at all and the
    // listed title is absent.
    untitled.netWmName.reset();
    const xcb_window_t id = client.create(untitled);
    ASSERT_NE(id, XCB_WINDOW_NONE);
    auto window = listedWindow(id);
    ASSERT_TRUE(window);
    ASSERT_FALSE(window->title);

    const auto element = AX::element(*window);
    ASSERT_TRUE(element) << element.error().message;
    // The Accessibility window reports no title value, so a title from the window list cannot be
    // compared with it and the match rests on geometry alone.
    EXPECT_EQ(element.value().copyAttributeValue(kAXTitleAttribute).error, AXError::noValue);
    // A title known to the window list cannot be checked against it.
    window->title = "Titled elsewhere";
    const auto again = AX::element(*window);
    ASSERT_TRUE(again) << again.error().message;
    // Giving the listed window a title changes nothing: the same element is found.
    EXPECT_EQ(again.value(), element.value());
}

TEST_F(AccessibilityWindowsTest, TwoAccessibilityWindowsAtOnePlaceAreAmbiguous) {
    const xcb_window_t first = client.create(spec("Same", true));
    const xcb_window_t second = client.create(spec("Same", true));
    ASSERT_NE(first, XCB_WINDOW_NONE);
    ASSERT_NE(second, XCB_WINDOW_NONE);
    auto window = listedWindow(first);
    const auto other = listedWindow(second);
    ASSERT_TRUE(window && other);
    ASSERT_EQ(window->bounds, other->bounds);

    // Had the window list missed the twin, the Accessibility lookup still refuses.
    const auto result = AX::element(*window);
    // Both windows share bounds and title, so the lookup cannot pick one and fails on its own,
    // without help from the window list.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "2 windows of this program match this position and size; the match is ambiguous.");
    // With a list holding only the window itself there is no twin to report, so close falls
    // through to the lookup's ambiguity error.
    EXPECT_EQ(AX::close(*window, {*window}).error().message, result.error().message);
    // With the twin listed, the twin sentence comes first.
    EXPECT_EQ(AX::closeAvailability(*window, windowsOf(client.ownerPid())),
              Match::unavailable(kTwinSentence));
}

TEST_F(AccessibilityWindowsTest, OwnersWithoutAccessibleWindows) {
    WindowInfo window;
    window.id = 1;
    // The id and bounds are arbitrary; only ownerPID changes between the checks that follow.
    window.bounds = Rect(0, 0, 100, 100);

    // A live process without windows lists none; nor does "no owner" in a
    // session where every client's pid is known.
    const std::string none = "The window manager manages no window of this program. Menus, tooltips and "
                             "other pop-ups cannot be closed on their own.";
    window.ownerPID = client.ownerPid();
    EXPECT_EQ(AX::element(window).error().message, none);
    window.ownerPID = WindowInfo::noOwnerPID;
    EXPECT_EQ(AX::element(window).error().message, none);

    // An owner that has gone: the read itself fails.
    test::ChildProcess gone{"/bin/sleep", {"60"}};
    const pid_t goneId = gone.pid();
    // Starting a child and then stopping it gives a pid whose process is gone, so reading its
    // windows fails.
    gone.stop();
    window.ownerPID = goneId;
    EXPECT_EQ(AX::closeAvailability(window, {}), Match::unavailable(kGoneSentence));
    EXPECT_EQ(AX::close(window, {}).error().message, kGoneSentence);
}

// A pop-up menu or tooltip is no window the window manager manages, even
// when its program has a managed window of its own.
TEST_F(AccessibilityWindowsTest, APopUpOfAProgramWithAWindowCannotBeClosedOnItsOwn) {
    ASSERT_NE(client.create(spec("Main window", true)), XCB_WINDOW_NONE);
    test::TestWindowSpec popUp = spec("Tooltip", false);
    popUp.overrideRedirect = true;
    popUp.types = {"_NET_WM_WINDOW_TYPE_TOOLTIP"};
    // Placed away from the main window and with other bounds, so no managed window of the program
    // matches the tooltip's geometry.
    popUp.x = 20;
    popUp.y = 20;
    popUp.width = 90;
    popUp.height = 24;
    const xcb_window_t id = client.create(popUp);
    ASSERT_NE(id, XCB_WINDOW_NONE);
    const auto window = listedWindow(id);
    ASSERT_TRUE(window);
    EXPECT_EQ(AX::closeAvailability(*window, windowsOf(client.ownerPid())),
              Match::unavailable(kNoMatchSentence));
    EXPECT_EQ(AX::close(*window, windowsOf(client.ownerPid())).error().message, kNoMatchSentence);
}

TEST_F(AccessibilityWindowsTest, PressOnAWindowThatDroppedTheProtocolIsRefused) {
    const xcb_window_t id = client.create(spec("Drops the protocol", true));
    ASSERT_NE(id, XCB_WINDOW_NONE);
    const auto window = listedWindow(id);
    ASSERT_TRUE(window);
    const auto element = AX::element(*window);
    ASSERT_TRUE(element);
    const auto button = AX::closeButton(element.value());
    ASSERT_TRUE(button);

    // openbox kills a client whose window cannot take the close message, so
    // the press checks the window afresh.
    client.setProperty(id, "WM_PROTOCOLS", "ATOM", 32, nullptr, 0);
    client.sync();
    EXPECT_EQ(button->performAction(kAXPressAction), AXError::invalidUIElement);
    client.destroy(id);
    // Destroying the window afterwards gives the same error as dropping the protocol.
    EXPECT_EQ(button->performAction(kAXPressAction), AXError::invalidUIElement);
}

TEST(AccessibilityNoServerDeathTest, LookupsFailWithTheReadError) {
    // The threadsafe style runs the death-test body in a freshly started copy of the test binary,
    // so unsetenv affects only that child. Without DISPLAY the read fails and the lookup must give
    // the gone sentence. _Exit reports the result through the exit code alone, skipping
    // destructors and exit handlers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            WindowInfo window;
            window.ownerPID = ::getpid();
            window.bounds = Rect(0, 0, 10, 10);
            const bool failed = AX::closeAvailability(window, {}) == Match::unavailable(kGoneSentence);
            std::_Exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace paneprobe
