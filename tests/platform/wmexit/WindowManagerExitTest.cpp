// The window list after the session's window manager is killed and while
// another one takes over. This suite ends the openbox that its session
// started, so it runs in a session of its own.
#include "platform/applications/WindowServer.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/process/ProcFs.h"
#include "tests/support/WindowListProbe.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

extern char** environ;

namespace paneprobe {
namespace {

using namespace WindowServer;
using test::boundsOf;
using test::findWindow;

std::optional<pid_t> runningWindowManager() {
    for (const std::int32_t pid : SystemComponents::sessionPids(XConnection::shared())) {
        if (ProcFs::name(pid) == "openbox") {
            return pid;
        }
    }
    return std::nullopt;
}

// Every window is listed, in the full list and asked for alone, with the
// bounds of its top-level window as the server has it.
void expectListedAtTheirTops(test::XTestClient& client, const std::vector<xcb_window_t>& windows) {
    const Array all = copyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    const Array onScreen = copyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    for (const xcb_window_t window : windows) {
        SCOPED_TRACE(window);
        const auto top = client.outerRect(client.frameOf(window));
        ASSERT_TRUE(top);
        const Dictionary* entry = findWindow(all, window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(boundsOf(*entry), top);
        EXPECT_NE(findWindow(onScreen, window), nullptr);
        const Array one = copyWindowInfo(kCGWindowListOptionIncludingWindow, window);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(boundsOf(*one[0].dictionary()), top);
    }
}

TEST(WindowManagerExit, ClientsOfAKilledWindowManagerAreListedWhereTheyAre) {
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.hasWindowManager()) << "this test expects openbox";
    test::ForeignWindows foreign(5);
    ASSERT_TRUE(foreign.ready());
    const std::vector<xcb_window_t> windows = foreign.windows();
    ASSERT_EQ(windows.size(), 5u);
    for (const xcb_window_t window : windows) {
        ASSERT_NE(client.frameOf(window), window) << "openbox reparents its clients";
    }
    expectListedAtTheirTops(client, windows);

    const auto openbox = runningWindowManager();
    ASSERT_TRUE(openbox);
    ASSERT_EQ(kill(*openbox, SIGKILL), 0);
    // The server puts the clients back on the root, mapped; the root keeps
    // the properties of the window manager, and the clients its frame extents.
    ASSERT_TRUE(client.waitUntil([&] {
        if (client.hasWindowManager()) {
            return false;
        }
        for (const xcb_window_t window : windows) {
            if (client.frameOf(window) != window || !client.isViewable(window)) {
                return false;
            }
        }
        return true;
    }));
    expectListedAtTheirTops(client, windows);

    // A new window manager takes over; the list follows it into its frames.
    std::string program = "openbox";
    std::string option = "--sm-disable";
    char* argv[] = {program.data(), option.data(), nullptr};
    pid_t successor = -1;
    ASSERT_EQ(posix_spawnp(&successor, "openbox", nullptr, nullptr, argv, environ), 0);
    const bool managed = client.waitUntil([&] {
        for (const xcb_window_t window : windows) {
            if (client.frameOf(window) == window || !client.isShown(window)) {
                return false;
            }
        }
        return true;
    });
    if (managed) {
        expectListedAtTheirTops(client, windows);
    }
    kill(successor, SIGTERM);
    waitpid(successor, nullptr, 0);
    EXPECT_TRUE(managed) << "the new openbox did not manage the windows";
}

} // namespace
} // namespace paneprobe
