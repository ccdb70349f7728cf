// A session whose only sign of a window manager is the WM_S0 selection
// (PANEPROBE_NO_WM=1, and a client that takes it): the selection's owner is
// protected, the root's mapped windows stay listed as their own clients', and
// the clients a manager of that kind frames are listed as theirs.
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/DetailSupport.h"

#include <cstdlib>
#include <string>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::alive;
using test::listedWindow;
using test::loaded;
using test::makeModel;
using test::runUntil;

const std::string kCritical =
    " is a critical system component. Quitting it could log you out or make your computer unresponsive.";

class SelectionOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        ASSERT_FALSE(client.hasWindowManager()) << "run with PANEPROBE_NO_WM=1";
        if (test::runsAsRoot())
            GTEST_SKIP() << "the protection policy refuses root's processes";
    }
    // The other tests of this session expect no manager: the selection goes
    // with its owner's connection.
    void TearDown() override {
        owner.reset();
        EXPECT_TRUE(client.waitUntil([&] { return selectionOwner() == XCB_WINDOW_NONE; }));
    }

    xcb_window_t selectionOwner() {
        const auto cookie = xcb_get_selection_owner(client.connection(), client.atom("WM_S0"));
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(client.connection(), cookie, nullptr);
        const xcb_window_t found = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return found;
    }

    // The selection's owner, with a window of its own; it frames `framed`.
    std::optional<std::uint32_t> startOwner(std::optional<std::uint32_t> framed = std::nullopt) {
        std::vector<std::string> arguments{"--window", "--name", "selection-owner", "--wm-selection"};
        if (framed) {
            arguments.push_back("--frame");
            arguments.push_back(std::to_string(*framed));
        }
        owner = std::make_unique<test::XClientProcess>(arguments);
        const auto window = owner->read("window");
        if (framed && !owner->read("frame"))
            return std::nullopt;
        if (!window || !owner->read("ready") || selectionOwner() == XCB_WINDOW_NONE)
            return std::nullopt;
        return window;
    }

    test::XTestClient client;
    std::unique_ptr<test::XClientProcess> owner;
};

// A client that only takes the selection hides no window: the root's mapped
// windows are listed as their own clients' (its own too), it is protected,
// and another client keeps its actions.
TEST_F(SelectionOwnerTest, ALoneOwnerIsProtectedAndHidesNoWindow) {
    test::XClientProcess victim({"--window", "--name", "paneprobe-victim"});
    const auto victimWindow = victim.read("window");
    ASSERT_TRUE(victimWindow && victim.read("ready"));
    const auto ownerWindow = startOwner();
    ASSERT_TRUE(ownerWindow) << "the selection was not taken";

    struct Expected {
        const char* what;
        std::uint32_t window;
        pid_t pid;
    };
    for (const Expected& e : {Expected{"another process's window", *victimWindow, victim.pid()},
                              Expected{"the owner's window", *ownerWindow, owner->pid()}}) {
        SCOPED_TRACE(e.what);
        const auto listed = listedWindow(e.window);
        ASSERT_TRUE(listed) << "not listed";
        EXPECT_EQ(listed->ownerPID, e.pid);
        EXPECT_TRUE(listed->isOnScreen);
    }

    auto ownerModel = makeModel(*listedWindow(*ownerWindow));
    ASSERT_TRUE(loaded(*ownerModel));
    test::expectEveryActionRefused(*ownerModel, ownerModel->appName() + kCritical);
    EXPECT_TRUE(alive(owner->pid()));

    auto victimModel = makeModel(*listedWindow(*victimWindow));
    ASSERT_TRUE(loaded(*victimModel));
    // The pane's own look at the one window finds it too.
    EXPECT_EQ(victimModel->stillExists(), std::optional(true));
    EXPECT_EQ(ownerModel->stillExists(), std::optional(true));
    EXPECT_TRUE(victimModel->protection().isAllowed()) << victimModel->protection().reason().value_or("");
    victimModel->quit(true);
    EXPECT_TRUE(runUntil([&] { return !alive(victim.pid()); }, 5s)) << victimModel->message().value_or("");
}

// A manager known by the selection alone (it redirects nothing and writes no
// check): the client it puts into its frame is listed as the client's own
// window and keeps its actions, and the frame is no window of the list.
TEST_F(SelectionOwnerTest, ItsFramesHoldClientsListedAsTheirOwn) {
    test::XClientProcess framed({"--window", "--name", "framed-client"});
    const auto framedWindow = framed.read("window");
    ASSERT_TRUE(framedWindow && framed.read("ready"));
    ASSERT_TRUE(startOwner(*framedWindow)) << "the selection was not taken";
    const xcb_window_t frame = client.frameOf(*framedWindow);
    ASSERT_NE(frame, *framedWindow);

    const auto listed = listedWindow(*framedWindow);
    ASSERT_TRUE(listed) << "the framed client is not listed";
    EXPECT_EQ(listed->ownerPID, framed.pid());
    EXPECT_TRUE(listed->isOnScreen);
    EXPECT_FALSE(listedWindow(frame)) << "the frame is listed as a window";

    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
    model->quit(true);
    EXPECT_TRUE(runUntil([&] { return !alive(framed.pid()); }, 5s)) << model->message().value_or("");
}

} // namespace
} // namespace paneprobe
