// The window list when no window manager runs (PANEPROBE_NO_WM=1): the
// root's mapped children are the clients themselves.
#include "platform/applications/WindowServer.h"
#include "platform/x11/X11Clients.h"
#include "tests/support/WindowListProbe.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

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

// An ASSERT in SetUp ends the test before its body runs, so no case runs without a connection or
// with a window manager present.
class NoWindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_FALSE(client.hasWindowManager()) << "run with PANEPROBE_NO_WM=1";
    }
    test::XTestClient client;
};

// Without a window manager nothing reframes a window: it covers its geometry
// and its X border, as xwininfo reports it.
TEST_F(NoWindowManagerTest, BoundsTakeInTheBorder) {
    // Each border width is tried with both override-redirect settings. With border 5 the expected
    // bounds are 100,60 and 494x326: the border is added once on each side.
    for (const std::uint16_t border : {0, 1, 5}) {
        for (const bool overrideRedirect : {false, true}) {
            TestWindowSpec spec;
            spec.x = 100;
            spec.y = 60;
            spec.width = 484;
            spec.height = 316;
            spec.borderWidth = border;
            spec.overrideRedirect = overrideRedirect;
            const xcb_window_t window = client.create(spec);
            ASSERT_NE(window, XCB_WINDOW_NONE);
            const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
            const Dictionary* entry = findWindow(list, window);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(boundsOf(*entry), client.outerRect(window)) << border;
            EXPECT_EQ(boundsOf(*entry), Rect(100, 60, 484 + 2 * border, 316 + 2 * border)) << border;
            // Each window is destroyed before the next iteration, so only one window with this
            // geometry is ever listed.
            client.destroy(window);
        }
    }
}

TEST_F(NoWindowManagerTest, MappedTopLevelWindowsAreListedAsTheyAre) {
    TestWindowSpec spec;
    spec.netWmName = "Plain";
    spec.x = 40;
    spec.y = 60;
    spec.states = {"_NET_WM_STATE_ABOVE"};
    const xcb_window_t plain = client.create(spec);
    spec.netWmName = "Popup";
    spec.states.clear();
    // The same spec is reused, so each window keeps the fields set before it. The popup keeps
    // 40,60, and the unmapped window must reset override-redirect itself.
    spec.overrideRedirect = true;
    const xcb_window_t popup = client.create(spec);
    spec.netWmName = "Unmapped";
    spec.overrideRedirect = false;
    spec.map = false;
    const xcb_window_t unmapped = client.create(spec);
    ASSERT_NE(plain, XCB_WINDOW_NONE);
    ASSERT_NE(popup, XCB_WINDOW_NONE);

    const Array list = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    const Dictionary* entry = findWindow(list, plain);
    ASSERT_NE(entry, nullptr);
    // The 320x200 size is the spec's default, since only the position was set.
    EXPECT_EQ(boundsOf(*entry), Rect(40, 60, 320, 200));
    EXPECT_EQ(textAt(*entry, Key::name), "Plain");
    EXPECT_EQ(numberAt(*entry, Key::ownerPID), static_cast<double>(::getpid()));
    EXPECT_EQ(numberAt(*entry, Key::isOnscreen), 1.0);
    EXPECT_EQ(numberAt(*entry, Key::layer), 3.0);
    ASSERT_NE(findWindow(list, popup), nullptr);
    EXPECT_EQ(numberAt(*findWindow(list, popup), Key::layer), 102.0);
    EXPECT_FALSE(positionOf(list, unmapped));
    // The popup was created later and is stacked above the plain window, so it comes earlier in
    // the list.
    EXPECT_LT(*positionOf(list, popup), *positionOf(list, plain));

    // After raising, the on-screen-only list must put the plain window ahead of the popup.
    ASSERT_TRUE(client.raise(plain));
    const Array raised = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    ASSERT_TRUE(positionOf(raised, plain) && positionOf(raised, popup));
    EXPECT_LT(*positionOf(raised, plain), *positionOf(raised, popup));

    // Asking for one window yields exactly its entry, equal to the one in the full list. An
    // unmapped window yields nothing.
    const Array one = copyWindowInfo(kCGWindowListOptionIncludingWindow, plain);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(*one[0].dictionary(), *findWindow(raised, plain));
    EXPECT_TRUE(copyWindowInfo(kCGWindowListOptionIncludingWindow, unmapped).empty());
}

TEST_F(NoWindowManagerTest, EveryMappedWindowThatIsNotOverrideRedirectIsAClient) {
    TestWindowSpec spec;
    spec.netWmName = "Client";
    spec.deleteProtocol = true;
    const xcb_window_t window = client.create(spec);
    // The popup also keeps the name and delete protocol, so override-redirect alone is what keeps
    // it out of the clients.
    spec.overrideRedirect = true;
    const xcb_window_t popup = client.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);

    const auto clients = X11Clients::managedClientWindows();
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [&](const ClientWindow& c) { return c.window == window; });
    ASSERT_NE(it, clients.end());
    EXPECT_TRUE(it->acceptsDelete);
    // The frame is the spec's default geometry as created, because without a window manager there
    // is no frame window around it.
    EXPECT_EQ(it->frame, Rect(100, 100, 320, 200));
    EXPECT_TRUE(std::none_of(clients.begin(), clients.end(),
                             [&](const ClientWindow& c) { return c.window == popup; }));
}

} // namespace
} // namespace paneprobe
