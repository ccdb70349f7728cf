// Reads on the shared connection keep what they learnt about windows until an
// event says it changed. After each change a client or the window manager can
// make, such a read must equal one on a fresh connection, which keeps nothing.
#include "platform/applications/WindowServer.h"
#include "platform/x11/XWindowCache.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace paneprobe {
namespace {

using test::TestWindowSpec;
using namespace WindowServer;

// Compares the shared connection, which keeps a window cache, with a second connection that has no
// cache, using windows made by a test client while openbox manages them.
class WindowListCacheTest : public ::testing::Test {
  protected:
    // Each precondition is asserted on its own, so a failure names what is missing: the test
    // client, either connection, the cache, or a window manager.
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(XConnection::shared().isConnected());
        ASSERT_NE(XConnection::shared().windowCache(), nullptr);
        ASSERT_TRUE(uncached->isConnected());
        ASSERT_EQ(uncached->windowCache(), nullptr);
        ASSERT_TRUE(client.hasWindowManager()) << "these tests expect openbox";
    }

    // A full window list read through the shared, caching connection.
    static Array kept() {
        return copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID, XConnection::shared());
    }
    // The same read through the uncached connection, which is the reference the cached read must
    // match.
    Array fresh() const { return copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID, *uncached); }

    xcb_window_t create(TestWindowSpec spec) {
        const xcb_window_t window = client.create(spec);
        EXPECT_NE(window, XCB_WINDOW_NONE);
        return window;
    }

    // Sends the configure request and syncs, so the server has applied it before the next read.
    void configure(xcb_window_t window, std::uint16_t mask, std::initializer_list<std::uint32_t> values) {
        xcb_configure_window(client.connection(), window, mask, std::data(values));
        client.sync();
    }

    test::XTestClient client;
    // A connection of its own keeps nothing between reads.
    const std::unique_ptr<XConnection> uncached = XConnection::open();
};

// Makes two managed windows and one override-redirect popup, then applies each change in turn and
// compares the cached read with a fresh one.
TEST_F(WindowListCacheTest, EveryChangeIsSeenByTheNextRead) {
    TestWindowSpec managed;
    managed.netWmName = "Managed";
    managed.wmName = "Managed (legacy)";
    const xcb_window_t a = create(managed);
    managed.netWmName = "Second";
    managed.x = 400;
    const xcb_window_t b = create(managed);
    TestWindowSpec popup;
    popup.netWmName = "Popup";
    popup.overrideRedirect = true;
    popup.x = 50;
    popup.y = 60;
    const xcb_window_t o = create(popup);
    xcb_connection_t* c = client.connection();
    // Set by the reparenting case and used there as a parent other than the root.
    xcb_window_t holder = XCB_WINDOW_NONE;

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The cases run in order and build on each other: later ones act on windows that earlier ones
    // changed, so reordering them changes what each one tests.
    const Case cases[] = {
        {"title", [&] { client.setProperty(a, "_NET_WM_NAME", "UTF8_STRING", 8, "Renamed", 7); }},
        {"title removed: WM_NAME",
         [&] {
             xcb_delete_property(c, a, client.atom("_NET_WM_NAME"));
             client.sync();
         }},
        {"legacy title", [&] { client.setProperty(a, "WM_NAME", "STRING", 8, "Old style", 9); }},
        // A class shows in the owner's name where it spells the process's own.
        {"class",
         [&] {
             // WM_CLASS holds two NUL-terminated strings, the instance first and the class second.
             const std::string wmClass = "inst" + std::string(1, '\0') + test::ownNameRespelt() + '\0';
             client.setProperty(b, "WM_CLASS", "STRING", 8, wmClass.data(), std::uint32_t(wmClass.size()));
         }},
        {"opacity",
         [&] {
             // Opacity is a fraction of 0xFFFFFFFF, so this value is about one half.
             const std::uint32_t half = 0x80000000u;
             client.setProperty(b, "_NET_WM_WINDOW_OPACITY", "CARDINAL", 32, &half, 1);
         }},
        {"state",
         [&] {
             const std::uint32_t above = client.atom("_NET_WM_STATE_ABOVE");
             client.setProperty(b, "_NET_WM_STATE", "ATOM", 32, &above, 1);
         }},
        {"type",
         [&] {
             const std::uint32_t notification = client.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
             client.setProperty(b, "_NET_WM_WINDOW_TYPE", "ATOM", 32, &notification, 1);
         }},
        {"moved",
         [&] {
             configure(o, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, {210, 220});
         }},
        {"resized, border",
         [&] {
             configure(o, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_BORDER_WIDTH, {150, 3});
         }},
        {"lowered", [&] { configure(o, XCB_CONFIG_WINDOW_STACK_MODE, {XCB_STACK_MODE_BELOW}); }},
        {"raised", [&] { ASSERT_TRUE(client.raise(a)); }},
        // No event tells of this one: it must be asked every time.
        {"override-redirect cleared while mapped",
         [&] {
             const std::uint32_t off = 0;
             xcb_change_window_attributes(c, o, XCB_CW_OVERRIDE_REDIRECT, &off);
             client.sync();
         }},
        {"override-redirect set again",
         [&] {
             const std::uint32_t on = 1;
             xcb_change_window_attributes(c, o, XCB_CW_OVERRIDE_REDIRECT, &on);
             client.sync();
         }},
        {"reparented away",
         [&] {
             holder = xcb_generate_id(c);
             // holder is a child of the root that is created but never mapped.
             xcb_create_window(c, XCB_COPY_FROM_PARENT, holder, client.root(), 0, 0, 300, 300, 0,
                               XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
             xcb_reparent_window(c, o, holder, 5, 5);
             client.sync();
         }},
        {"reparented back",
         [&] {
             xcb_reparent_window(c, o, client.root(), 30, 40);
             client.sync();
         }},
        {"iconified", [&] { ASSERT_TRUE(client.iconify(b)); }},
        {"withdrawn",
         [&] {
             xcb_unmap_window(c, a);
             client.sync();
             // Waits until the window manager has let go of a, which frameOf reports as the window
             // being its own frame.
             ASSERT_TRUE(client.waitUntil([&] { return client.frameOf(a) == a; }));
         }},
        {"destroyed", [&] { client.destroy(b); }},
        {"created",
         [&] {
             TestWindowSpec spec;
             spec.netWmName = "New";
             create(spec);
         }},
    };
    // Reads before each change so that the check below can require that the change shows in the
    // cached read at all.
    for (const Case& item : cases) {
        const Array before = kept();
        item.change();
        client.sync();
        EXPECT_NE(kept(), before) << item.name << ": the change must show";
        // The window manager may still be answering the change: the reads
        // agree once it has done, and a kept fact that went stale never does.
        EXPECT_TRUE(client.waitUntil([this] { return kept() == fresh(); }, std::chrono::seconds(10)))
            << item.name;
    }
}

// Creates 20 windows, reads them into the cache, destroys them, and expects the cache to shrink
// back to its earlier size.
TEST_F(WindowListCacheTest, ForgetsWindowsThatAreGone) {
    // A first read fills the cache with the windows that already exist, which gives the baseline
    // size.
    kept();
    const std::size_t size = XConnection::shared().windowCache()->size();
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 20; ++i) {
        TestWindowSpec spec;
        spec.netWmName = "Passing " + std::to_string(i);
        // Only the last window waits until it is shown before the read that counts them.
        spec.waitUntilShown = i == 19;
        windows.push_back(create(spec));
    }
    kept();
    // More than 20 new entries are expected, since the comment below counts the frames as well as
    // the windows.
    EXPECT_GT(XConnection::shared().windowCache()->size(), size + 20);
    for (const xcb_window_t window : windows) {
        client.destroy(window);
    }
    // Gone once the window manager has let go of them (and their frames).
    ASSERT_TRUE(client.waitUntil([&] {
        const auto stacking = client.stacking();
        return std::none_of(windows.begin(), windows.end(), [&](xcb_window_t window) {
            return std::find(stacking.begin(), stacking.end(), window) != stacking.end();
        });
    }));
    EXPECT_TRUE(client.waitUntil([this] { return kept() == fresh(); }, std::chrono::seconds(10)));
    // The cache may hold no more entries than it did before the windows were made.
    EXPECT_LE(XConnection::shared().windowCache()->size(), size);
}

} // namespace
} // namespace paneprobe
