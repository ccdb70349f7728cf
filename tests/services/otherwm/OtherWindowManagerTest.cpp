// Under a window manager that sets no EWMH hints (twm, mwm: the session's
// PANEPROBE_WM), the clients inside its frames are listed as their own
// processes' windows, in the order of their frames, and the process that
// owns the frames is protected as the window manager.
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/process/ProcFs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/SessionWindows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace paneprobe {
namespace {

// The text after the process's name in the refusal that both quit and force quit give.
const std::string kCritical =
    " is a critical system component. Quitting it could log you out or make your computer unresponsive.";

std::string windowManagerName() {
    const char* name = std::getenv("PANEPROBE_WM");
    // An unset variable gives "", which makes each test's first ASSERT fail with its hint.
    return name ? name : "";
}

// Polls: the window list sends no events.
template <class Predicate> bool eventually(Predicate predicate) {
    // 300 tries 50 ms apart give about 15 seconds. One last check after the loop means the
    // predicate's state at the deadline decides the result.
    for (int i = 0; i < 300; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return predicate();
}

// The root's children as `xwininfo -root -children` gives them, top first.
std::vector<std::uint32_t> rootChildren() {
    // Window lines are those whose first non-space text starts with "0x". stoul in base 16 accepts
    // that prefix and stops at the first character that is not a hex digit.
    std::istringstream lines(test::commandOutput("xwininfo -root -children"));
    std::vector<std::uint32_t> children;
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, 2, "0x") == 0)
            children.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(at), nullptr, 16)));
    }
    return children;
}

// A window's outer rectangle, its border included, as xwininfo finds it.
std::optional<Rect> outerRect(std::uint32_t window) {
    // found must reach 5, one for each field; otherwise the rectangle is not given.
    std::istringstream lines(test::commandOutput("xwininfo -id " + std::to_string(window)));
    double x = 0, y = 0, width = 0, height = 0, border = 0;
    int found = 0;
    const auto field = [&](const std::string& line, const char* name, double& value) {
        const std::string key = std::string(name) + ":";
        const auto at = line.find(key);
        if (at == std::string::npos)
            return;
        value = std::stod(line.substr(at + key.size()));
        ++found;
    };
    for (std::string line; std::getline(lines, line);) {
        field(line, "Absolute upper-left X", x);
        field(line, "Absolute upper-left Y", y);
        field(line, "Width", width);
        field(line, "Height", height);
        field(line, "Border width", border);
    }
    if (found != 5)
        return std::nullopt;
    // xwininfo's upper-left corner is the border's.
    return Rect(x, y, width + 2 * border, height + 2 * border);
}

struct Client {
    // A label for traces only.
    const char* what;
    std::string title;
    // The window class, which names the owner.
    std::string owner;
    pid_t pid = -1;
    // Stays 0 until the client's titled window is found.
    std::uint32_t window = 0;
};

TEST(OtherWindowManager, ClientsAreListedAsTheirOwnProcessesWindowsInTheOrderOfTheirFrames) {
    ASSERT_FALSE(windowManagerName().empty()) << "run with PANEPROBE_WM=twm or mwm";
    test::ChildProcess xterm("/usr/bin/xterm",
                             {"-T", "Paneprobe xterm", "-geometry", "40x10+100+100", "-e", "sleep", "600"});
    test::ChildProcess xclock("/usr/bin/xclock",
                              {"-title", "Paneprobe xclock", "-geometry", "120x120+600+100"});
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    std::vector<Client> clients{
        {"xterm", "Paneprobe xterm", "XTerm", xterm.pid()},
        {"xclock", "Paneprobe xclock", "XClock", xclock.pid()},
        {"fixture", "Paneprobe Fixture", "PaneprobeFixture", fixture.pid()},
    };
    // Each client mapped inside a frame of the window manager.
    std::vector<std::uint32_t> frames;
    // A client counts as framed once its titled window has a frame that is a different window,
    // which shows the window manager has reparented it.
    for (Client& client : clients) {
        SCOPED_TRACE(client.what);
        ASSERT_GT(client.pid, 0);
        std::optional<std::uint32_t> frame;
        ASSERT_TRUE(eventually([&] {
            const auto window = test::windowTitled(client.title);
            frame = window ? test::frameOf(*window) : std::nullopt;
            client.window = window.value_or(0);
            return frame && *frame != *window;
        })) << "the window manager did not frame the client";
        // frames lines up index by index with clients.
        frames.push_back(*frame);
    }

    std::vector<WindowInfo> listed;
    const auto position = [&](std::uint32_t id) {
        return std::find_if(listed.begin(), listed.end(), [id](const WindowInfo& w) { return w.id == id; });
    };
    // Polls until every client appears, but the checks below run even if some never did, so that
    // each missing client gets its own message; only then does the overall result assert.
    const bool all = eventually([&] {
        listed = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
        return std::all_of(clients.begin(), clients.end(),
                           [&](const Client& c) { return position(c.window) != listed.end(); });
    });
    for (const Client& client : clients) {
        SCOPED_TRACE(client.what);
        const auto window = position(client.window);
        ASSERT_NE(window, listed.end()) << "the client itself is not listed";
        EXPECT_EQ(window->ownerPID, client.pid);
        EXPECT_EQ(window->title, client.title);
        EXPECT_EQ(window->ownerName, client.owner);
        EXPECT_TRUE(window->isOnScreen);
        // The frame's bounds (the screen's top-left corner is the origin).
        const std::size_t at = static_cast<std::size_t>(&client - clients.data());
        EXPECT_EQ(std::optional<Rect>(window->bounds), outerRect(frames[at]));
    }
    ASSERT_TRUE(all);
    // Frames must not appear in the list; only the clients inside them may.
    for (const std::uint32_t frame : frames)
        EXPECT_EQ(position(frame), listed.end()) << "a frame is listed as a window: " << frame;

    // Front to back as the server stacks their frames.
    std::vector<std::uint32_t> byFrames;
    // The root's children come top first, so keeping just our frames and mapping each to its
    // client gives the expected stacking order.
    for (const std::uint32_t top : rootChildren()) {
        const auto frame = std::find(frames.begin(), frames.end(), top);
        if (frame != frames.end())
            byFrames.push_back(clients[static_cast<std::size_t>(frame - frames.begin())].window);
    }
    // All three frames must be direct children of the root.
    ASSERT_EQ(byFrames.size(), clients.size());
    // The list, filtered to these three windows, must keep the frames' order.
    std::vector<std::uint32_t> byList;
    for (const WindowInfo& window : listed) {
        if (std::find(byFrames.begin(), byFrames.end(), window.id) != byFrames.end())
            byList.push_back(window.id);
    }
    EXPECT_EQ(byList, byFrames);

    // twm's icon manager is a window of its own, in a frame of its own.
    if (windowManagerName() == "twm") {
        // Under twm, the icon manager's frame is listed under the window manager's pid and counts
        // as on screen.
        const auto manager = test::sessionWindowManager();
        ASSERT_TRUE(manager);
        const auto iconManager = test::windowTitled("TWM Icon Manager");
        ASSERT_TRUE(iconManager);
        const auto frame = test::frameOf(*iconManager);
        ASSERT_TRUE(frame);
        const auto listedFrame = position(*frame);
        ASSERT_NE(listedFrame, listed.end()) << "the icon manager is not listed";
        EXPECT_EQ(listedFrame->ownerPID, *manager);
        EXPECT_TRUE(listedFrame->isOnScreen);
    }
}

TEST(OtherWindowManager, TheWindowManagerCannotBeQuitOrForceQuit) {
    ASSERT_FALSE(windowManagerName().empty()) << "run with PANEPROBE_WM=twm or mwm";
    const auto manager = test::sessionWindowManager();
    ASSERT_TRUE(manager) << "no " << windowManagerName() << " in this session";
    // A client in a frame shows who owns the frames.
    test::ChildProcess xterm("/usr/bin/xterm",
                             {"-T", "Paneprobe framed", "-geometry", "40x10+100+100", "-e", "sleep", "600"});
    // A framed client shows that the session's window manager is the one that owns the frames.
    ASSERT_TRUE(eventually([&] {
        const auto window = test::windowTitled("Paneprobe framed");
        const auto frame = window ? test::frameOf(*window) : std::nullopt;
        return frame && *frame != *window;
    }));

    // Details for the window manager's pid, with no window given.
    const auto details = ProcessMetadataService::details(*manager, std::nullopt);
    ASSERT_TRUE(details);
    const std::string refused = details->name + kCritical;
    const auto quit = ProcessManagementService::requestQuit(*details);
    ASSERT_FALSE(quit);
    EXPECT_EQ(quit.error().message, refused);
    const auto forced = ProcessManagementService::forceQuit(*details);
    ASSERT_FALSE(forced);
    EXPECT_EQ(forced.error().message, refused);

    // The refusals took no effect: the process still exists, is not a zombie, and the framed
    // window remains.
    EXPECT_EQ(::kill(*manager, 0), 0);
    EXPECT_NE(ProcFs::state(*manager), std::optional<char>('Z'));
    EXPECT_TRUE(test::windowTitled("Paneprobe framed").has_value());
}

} // namespace
} // namespace paneprobe
