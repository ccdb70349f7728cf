// The enumeration service against a live X server with openbox, with windows
// of a helper process and of this process.
#include "app/services/WindowEnumerationService.h"
#include "platform/applications/WindowServer.h"
#include "tests/support/WindowListProbe.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace paneprobe {
namespace {

using WindowEnumerationService::Scope;
using WindowEnumerationService::windows;

// Returns a pointer into records, or nullptr if no record has that id. The pointer is valid only
// while the vector lives unchanged.
const WindowInfo* recordOf(const std::vector<WindowInfo>& records, std::uint32_t id) {
    const auto it =
        std::find_if(records.begin(), records.end(), [id](const WindowInfo& w) { return w.id == id; });
    return it == records.end() ? nullptr : &*it;
}

class WindowEnumerationServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(foreign.ready()) << "the helper process did not show its windows";
    }

    test::XTestClient client;
    // A helper process showing two windows, whose pid differs from this process's.
    test::ForeignWindows foreign{2, "Foreign"};
};

TEST_F(WindowEnumerationServiceTest, OwnWindowsChangeNoRecordOfTheOthers) {
    // Snapshots taken before this process shows any window, in the order onScreen then all. The
    // index i below follows the same order.
    std::vector<std::vector<WindowInfo>> before;
    for (const Scope scope : {Scope::onScreen, Scope::all})
        before.push_back(windows(scope, true));

    test::TestWindowSpec spec;
    spec.netWmName = "Own window";
    const xcb_window_t own = client.create(spec);
    ASSERT_NE(own, XCB_WINDOW_NONE);
    // openbox may map a window that does not take the focus below the focused one.
    ASSERT_TRUE(client.raise(own));
    // A newly mapped override-redirect window (a menu, a tooltip) is the
    // front-most of all.
    spec.netWmName = "Own popup";
    spec.overrideRedirect = true;
    // An override-redirect window skips the window manager, so once mapped it lands on top of the
    // stack.
    const xcb_window_t popup = client.create(spec);
    ASSERT_NE(popup, XCB_WINDOW_NONE);

    std::size_t i = 0;
    for (const Scope scope : {Scope::onScreen, Scope::all}) {
        // The raw window-server list for the same scope still includes this process's windows,
        // while the service's records leave them out.
        const auto options = scope == Scope::onScreen ? WindowServer::kCGWindowListOptionOnScreenOnly
                                                      : WindowServer::kCGWindowListOptionAll;
        const Array full = WindowServer::copyWindowInfo(options, WindowServer::kCGNullWindowID);
        const auto records = windows(scope, true);
        ASSERT_FALSE(records.empty());
        // The popup is at position 0 of the raw list, confirming it is front-most before the
        // records are compared.
        ASSERT_EQ(test::positionOf(full, popup), 0u);
        EXPECT_EQ(recordOf(records, own), nullptr);
        EXPECT_EQ(recordOf(records, popup), nullptr);
        EXPECT_TRUE(std::none_of(records.begin(), records.end(),
                                 [](const WindowInfo& w) { return w.ownerPID == ::getpid(); }));
        // The raw list holds exactly two entries more than the records, so only this process's two
        // windows are left out.
        EXPECT_EQ(records.size() + 2, full.size());
        // The others' records, stack indices included, are those read before
        // our windows came.
        EXPECT_EQ(records, before[i]) << "scope " << i;
        // Stack indices run 0 to n-1 over the records alone, so leaving out the front-most windows
        // leaves no gaps.
        for (std::size_t n = 0; n < records.size(); ++n)
            EXPECT_EQ(records[n].stackIndex, static_cast<std::int64_t>(n));
        for (const xcb_window_t window : foreign.windows()) {
            const WindowInfo* record = recordOf(records, window);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->ownerPID, foreign.pid());
            // No bundle or desktop entry: the window class names the owner.
            EXPECT_EQ(record->ownerName, "PaneprobeTestWindows");
            EXPECT_TRUE(record->isOnScreen);
            EXPECT_GT(record->area(), 0);
        }
        ++i;
    }
}

TEST_F(WindowEnumerationServiceTest, WindowsOffScreenAreOnlyInTheAllScope) {
    const xcb_window_t window = foreign.windows()[0];
    // Iconifying takes the window off screen while it still exists.
    ASSERT_TRUE(client.iconify(window));

    const auto all = windows(Scope::all, true);
    const WindowInfo* record = recordOf(all, window);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isOnScreen);
    // The iconified window is absent from the on-screen scope, while the helper's other window
    // stays.
    EXPECT_EQ(recordOf(windows(Scope::onScreen, true), window), nullptr);
    EXPECT_NE(recordOf(windows(Scope::onScreen, true), foreign.windows()[1]), nullptr);
}

TEST_F(WindowEnumerationServiceTest, DesktopWindowsGoOnlyWhenDesktopIsExcluded) {
    test::ForeignWindows desktop(1, "Desktop", "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_TRUE(desktop.ready());
    const xcb_window_t window = desktop.windows()[0];

    // With true as the second argument, desktop-type windows are listed.
    const auto records = windows(Scope::onScreen, true);
    const WindowInfo* record = recordOf(records, window);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->layer, -2147483623);
    EXPECT_EQ(recordOf(windows(Scope::onScreen, false), window), nullptr);
    // With false, only the desktop window is dropped; the helper's normal windows remain.
    EXPECT_NE(recordOf(windows(Scope::onScreen, false), foreign.windows()[0]), nullptr);
}

// A window that claims another process's pid in _NET_WM_PID, with this host
// as its machine, stays its own client's: only the server's pid counts.
TEST_F(WindowEnumerationServiceTest, AClaimedPidNeverNamesTheOwner) {
    // A connection owned by a new child, so its pid differs from both this process and the helper.
    test::XTestClient owned(test::XTestClient::OwnedByChild{});
    ASSERT_TRUE(owned.ok());
    test::TestWindowSpec spec;
    spec.netWmName = "Claims the helper's pid";
    // _NET_WM_PID is set to the helper's pid, which the listing must ignore.
    spec.pid = static_cast<std::uint32_t>(foreign.pid());
    const xcb_window_t claiming = owned.create(spec);
    spec.netWmName = "Claims no pid";
    spec.pid = std::nullopt;
    const xcb_window_t plain = owned.create(spec);
    ASSERT_NE(claiming, XCB_WINDOW_NONE);
    ASSERT_NE(plain, XCB_WINDOW_NONE);

    const auto records = windows(Scope::all, true);
    for (const xcb_window_t window : {claiming, plain}) {
        ASSERT_NE(recordOf(records, window), nullptr);
        // Both windows are credited to the pid the server reports for their connection.
        EXPECT_EQ(recordOf(records, window)->ownerPID, owned.ownerPid());
    }
    const auto claimed = std::count_if(records.begin(), records.end(),
                                       [&](const WindowInfo& w) { return w.ownerPID == foreign.pid(); });
    // The helper is still credited with exactly its own two windows.
    EXPECT_EQ(claimed, 2) << "only the helper's own two windows";
}

} // namespace
} // namespace paneprobe
