// Client-window facts and icons from a live X server with openbox.
#include "platform/x11/X11Clients.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace paneprobe {
namespace {

using test::TestWindowSpec;

// Searches linearly by window id and returns null instead of failing, so callers can assert
// absence as well as presence.
const ClientWindow* clientOf(const std::vector<ClientWindow>& clients, xcb_window_t window) {
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [&](const ClientWindow& c) { return c.window == window; });
    return it == clients.end() ? nullptr : &*it;
}

class X11ClientsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(client.hasWindowManager());
    }
    test::XTestClient client;
};

TEST_F(X11ClientsTest, DescribesManagedClientWindows) {
    TestWindowSpec spec;
    spec.netWmName = "Main";
    spec.instanceName = "editor";
    spec.className = "Editor";
    spec.deleteProtocol = true;
    const xcb_window_t main = client.create(spec);
    spec.netWmName = "Tool";
    spec.types = {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL"};
    spec.states = {"_NET_WM_STATE_SKIP_TASKBAR"};
    spec.deleteProtocol = false;
    const xcb_window_t tool = client.create(spec);
    // Resetting the spec drops the class names, types and states set for the earlier windows, so
    // the transient window carries none of them.
    spec = {};
    spec.netWmName = "Transient";
    // The window stays unmapped until WM_TRANSIENT_FOR is set on it. The explicit map and the wait
    // that follow then make sure it is shown before the read.
    spec.map = false;
    const xcb_window_t transient = client.create(spec);
    client.setProperty(transient, "WM_TRANSIENT_FOR", "WINDOW", 32, &main, 1);
    xcb_map_window(client.connection(), transient);
    ASSERT_TRUE(client.waitUntil([&] { return client.isShown(transient); }));
    spec = {};
    spec.overrideRedirect = true;
    const xcb_window_t popup = client.create(spec);
    spec = {};
    spec.netWmName = "Iconic";
    const xcb_window_t iconic = client.create(spec);
    ASSERT_TRUE(client.iconify(iconic));
    // The tool window is raised last, which puts it in front of main; the check further down
    // expects it to have a smaller stackOrder.
    ASSERT_TRUE(client.raise(tool));

    const auto clients = X11Clients::managedClientWindows();
    const ClientWindow* m = clientOf(clients, main);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pid, ::getpid());
    EXPECT_EQ(m->instanceName, "editor");
    EXPECT_EQ(m->className, "Editor");
    EXPECT_EQ(m->title, "Main");
    EXPECT_EQ(m->type, WindowType::Normal);
    // Main sets no _NET_WM_WINDOW_TYPE, so its types list is empty while its type still reads
    // Normal.
    EXPECT_TRUE(m->types.empty());
    EXPECT_TRUE(m->acceptsDelete);
    EXPECT_FALSE(m->skipTaskbar);
    EXPECT_TRUE(m->isOnScreen);
    EXPECT_EQ(m->frame, client.outerRect(client.frameOf(main)));

    const ClientWindow* t = clientOf(clients, tool);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, WindowType::Utility);
    // types keeps the order in which the window listed them. Here type is Utility, the first one
    // listed.
    EXPECT_EQ(t->types, (std::vector<WindowType>{WindowType::Utility, WindowType::Normal}));
    EXPECT_TRUE(t->skipTaskbar);
    EXPECT_FALSE(t->acceptsDelete);
    EXPECT_LT(t->stackOrder, m->stackOrder) << "the tool window was raised last";

    ASSERT_NE(clientOf(clients, transient), nullptr);
    // The transient window sets no type of its own, yet it is reported as a Dialog.
    EXPECT_EQ(clientOf(clients, transient)->type, WindowType::Dialog);
    ASSERT_NE(clientOf(clients, iconic), nullptr);
    EXPECT_FALSE(clientOf(clients, iconic)->isOnScreen);
    EXPECT_EQ(clientOf(clients, popup), nullptr) << "override-redirect windows are nobody's clients";
    // Each stackOrder equals its index, so the list comes sorted front to back with no gaps or
    // repeats.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i].stackOrder, static_cast<std::int64_t>(i));
    }
}

TEST_F(X11ClientsTest, ReadsTheLargestIconOfEachWindow) {
    TestWindowSpec spec;
    const xcb_window_t withIcon = client.create(spec);
    // openbox gives the windows it manages a default icon; an unmapped one has none.
    spec.map = false;
    const xcb_window_t without = client.create(spec);
    ASSERT_NE(withIcon, XCB_WINDOW_NONE);
    // _NET_WM_ICON holds, for each icon, its width and height followed by width×height ARGB
    // pixels. Here that is a 1×1 icon followed by a 2×2 icon, whose four pixels are appended next.
    std::vector<std::uint32_t> icon = {1, 1, 0xFF00FF00, 2, 2};
    icon.insert(icon.end(), 4, 0xFFFF0000);
    client.setProperty(withIcon, "_NET_WM_ICON", "CARDINAL", 32, icon.data(),
                       static_cast<std::uint32_t>(icon.size()));
    client.sync();

    // The result runs parallel to the ids: one image for each id, in the same order, null where
    // the window has no icon or where the id names no window.
    const auto icons = X11Clients::windowIcons({withIcon, without, 0x7FFFFFFF});
    ASSERT_EQ(icons.size(), 3u);
    // Of the two icons, the larger 2×2 one is returned, not the first one listed.
    ASSERT_EQ(icons[0].size(), QSize(2, 2));
    EXPECT_EQ(icons[0].pixel(1, 1), 0xFFFF0000u);
    EXPECT_TRUE(icons[1].isNull());
    EXPECT_TRUE(icons[2].isNull()) << "no such window";
    // The single-window call picks the same icon.
    EXPECT_EQ(X11Clients::windowIcon(withIcon).size(), QSize(2, 2));
}

} // namespace
} // namespace paneprobe
