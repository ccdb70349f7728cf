// Whether a window manager runs, with none running: the root's
// _NET_SUPPORTING_WM_CHECK counts only when the window it names names itself.
#include "platform/desktop/SystemComponents.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XRequests.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <optional>

namespace paneprobe {
namespace {

using test::TestWindowSpec;

TEST(WindowManagerCheck, OnlyACheckWindowNamingItselfCounts) {
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    ASSERT_FALSE(client.hasWindowManager()) << "run with PANEPROBE_NO_WM=1";
    TestWindowSpec spec;
    spec.map = false;
    const xcb_window_t check = client.create(spec);
    const xcb_window_t other = client.create(spec);
    const xcb_window_t gone = client.create(spec);
    ASSERT_NE(check, XCB_WINDOW_NONE);
    ASSERT_NE(other, XCB_WINDOW_NONE);
    ASSERT_NE(gone, XCB_WINDOW_NONE);
    client.destroy(gone);
    const xcb_atom_t property = client.atom("_NET_SUPPORTING_WM_CHECK");
    // The root's property outlives this test's windows: the other tests of
    // this session expect no window manager.
    struct RootCleanup {
        test::XTestClient& client;
        xcb_atom_t property;
        ~RootCleanup() {
            xcb_delete_property(client.connection(), client.root(), property);
            client.sync();
        }
    } cleanup{client, property};
    auto name = [&](xcb_window_t on, std::optional<xcb_window_t> named) {
        if (named)
            client.setProperty(on, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &*named, 1);
        else
            xcb_delete_property(client.connection(), on, property);
    };

    struct Case {
        const char* what;
        xcb_window_t rootNames;
        std::optional<xcb_window_t> checkNames;
        bool runs;
    };
    const Case cases[] = {
        {"the window names itself", check, check, true},
        {"stale: the window has no check of its own", check, std::nullopt, false},
        {"forged: the window names another", check, other, false},
        {"stale: the window is gone", gone, std::nullopt, false},
    };
    XConnection& connection = XConnection::forThisThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        name(client.root(), c.rootNames);
        name(check, c.checkNames);
        client.sync();
        EXPECT_EQ(XRequests::hasWindowManager(connection), c.runs);
        // Its owner would count as the window manager, critical whatever its name.
        const auto pids = SystemComponents::sessionPids(connection);
        EXPECT_EQ(std::find(pids.begin(), pids.end(), client.ownerPid()) != pids.end(), c.runs);
    }
}

} // namespace
} // namespace paneprobe
