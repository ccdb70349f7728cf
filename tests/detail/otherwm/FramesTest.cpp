// Under a real window manager (the session's PANEPROBE_WM: openbox, twm or
// mwm), what another client writes or reparents does not make a process the
// frames' owner or the window manager: the victim keeps its actions and the
// manager stays protected.
#include "platform/desktop/SystemComponents.h"
#include "tests/support/SessionWindows.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/DetailSupport.h"

#include <algorithm>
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

// ICCCM WM_STATE values.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

bool critical(pid_t pid) {
    const auto pids = SystemComponents::profile().criticalPids;
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// A client of its own process with a shown window and, with `hidden`, a
// top-level window it never maps (a toolkit's group leader).
struct Victim {
    explicit Victim(bool hidden = false)
        : process(hidden ? std::vector<std::string>{"--window", "--name", "paneprobe-victim", "--hidden"}
                         : std::vector<std::string>{"--window", "--name", "paneprobe-victim"}) {
        window = process.read("window");
        if (hidden)
            leader = process.read("hidden");
        if (window && process.read("ready")) {
            // Listed once the manager has framed it.
            runUntil(
                [&] {
                    listed = listedWindow(*window);
                    const auto frame = test::frameOf(*window);
                    return listed && frame && *frame != *window;
                },
                10s);
        }
    }
    test::XClientProcess process;
    std::optional<std::uint32_t> window;
    std::optional<std::uint32_t> leader;
    std::optional<WindowInfo> listed;
};

// The victim's window in the real detail model: no protection, and Force Quit ends it.
void expectQuittable(Victim& victim) {
    ASSERT_TRUE(victim.listed);
    auto model = makeModel(*victim.listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    EXPECT_FALSE(model->process()->isSystem);
    EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
    model->quit(true);
    EXPECT_TRUE(runUntil([&] { return !alive(victim.process.pid()); }, 5s)) << model->message().value_or("");
}

// A window of another client put into the victim's unmapped window, with
// WM_STATE as a manager writes it (Iconic too: an iconified client's frame is
// unmapped), makes that window no frame and the victim no window manager.
TEST(FakeFrame, AWindowPutIntoAnUnmappedWindowMakesItsOwnerNoFramesOwner) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    const auto manager = test::sessionWindowManager();
    ASSERT_TRUE(manager) << "run with PANEPROBE_WM set";
    test::XTestClient hostile;
    ASSERT_TRUE(hostile.ok());
    const xcb_atom_t wmState = hostile.atom("WM_STATE");
    for (const std::uint32_t state : {kNormalState, kIconicState}) {
        SCOPED_TRACE(state == kNormalState ? "Normal" : "Iconic");
        Victim victim(true);
        ASSERT_TRUE(victim.listed) << "the victim's window is not listed";
        ASSERT_TRUE(victim.leader);
        test::TestWindowSpec spec;
        spec.width = 1;
        spec.height = 1;
        spec.map = false;
        const xcb_window_t fake = hostile.create(spec);
        ASSERT_NE(fake, XCB_WINDOW_NONE);
        xcb_reparent_window(hostile.connection(), fake, *victim.leader, 0, 0);
        xcb_map_window(hostile.connection(), fake);
        const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
        xcb_change_property(hostile.connection(), XCB_PROP_MODE_REPLACE, fake, wmState, wmState, 32, 2,
                            value);
        hostile.sync();
        ASSERT_EQ(test::frameOf(fake), std::optional<std::uint32_t>(*victim.leader));

        EXPECT_FALSE(critical(victim.process.pid()));
        // The manager's own frames still name it.
        EXPECT_TRUE(critical(*manager));
        expectQuittable(victim);
        hostile.destroy(fake);
    }
}

// With every client iconified the manager's frames are unmapped: it stays
// the frames' owner as long as it shows a window of its own (twm's icon
// manager), and so stays protected.
TEST(IconifiedClients, TheirManagerStaysProtected) {
    const auto manager = test::sessionWindowManager();
    ASSERT_TRUE(manager) << "run with PANEPROBE_WM set";
    Victim victim;
    ASSERT_TRUE(victim.listed) << "the victim's window is not listed";
    test::XTestClient session;
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.iconify(*victim.window));
    ASSERT_TRUE(runUntil(
        [&] {
            const auto listed = listedWindow(*victim.window);
            return listed && !listed->isOnScreen;
        },
        10s));
    EXPECT_TRUE(critical(*manager));
    EXPECT_FALSE(critical(victim.process.pid()));
}

// The root's supporting-window check, and the victim's window naming itself,
// written by another client: the frames' maker made no such window, so the
// check names no manager.
TEST(ForgedCheck, ACheckOnAnotherClientsWindowNamesNoManager) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    const auto manager = test::sessionWindowManager();
    ASSERT_TRUE(manager) << "run with PANEPROBE_WM set";
    Victim victim;
    ASSERT_TRUE(victim.listed) << "the victim's window is not listed";
    test::XTestClient hostile;
    ASSERT_TRUE(hostile.ok());
    const xcb_atom_t check = hostile.atom("_NET_SUPPORTING_WM_CHECK");
    // The manager's own check (openbox's) comes back afterwards.
    xcb_get_property_reply_t* before = xcb_get_property_reply(
        hostile.connection(),
        xcb_get_property(hostile.connection(), 0, hostile.root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const std::optional<xcb_window_t> original =
        before && xcb_get_property_value_length(before) == 4
            ? std::optional(*static_cast<const xcb_window_t*>(xcb_get_property_value(before)))
            : std::nullopt;
    std::free(before);
    struct Restore {
        test::XTestClient& client;
        xcb_atom_t check;
        std::optional<xcb_window_t> original;
        ~Restore() {
            if (original)
                client.setProperty(client.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &*original, 1);
            else
                xcb_delete_property(client.connection(), client.root(), check);
            client.sync();
        }
    } restore{hostile, check, original};
    const xcb_window_t named = *victim.window;
    hostile.setProperty(named, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &named, 1);
    hostile.setProperty(hostile.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &named, 1);
    hostile.sync();

    const auto session = SystemComponents::sessionPids();
    EXPECT_EQ(std::find(session.begin(), session.end(), victim.process.pid()), session.end());
    EXPECT_TRUE(critical(*manager));
    expectQuittable(victim);
}

} // namespace
} // namespace paneprobe
