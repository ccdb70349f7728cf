// Owners the X server knows no pid of: a client connected over TCP that
// names someone else's pid, and Paneprobe itself reaching the display over
// the network. Run in a session whose server listens on localhost.
#include "tests/support/gui/DetailSupport.h"

#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/WindowOwner.h"
#include "core/Geometry.h"
#include "core/WindowRowBuilder.h"
#include "platform/x11/ClientMachine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ThisNamespacesProc.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"

#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::alive;
using test::expectEveryActionRefused;
using test::listedWindow;
using test::loaded;
using test::makeModel;
using test::property;
using test::runFor;
using test::runUntil;

const std::string kOnly = " Only the window itself can be closed from here.";

std::string messageOf(const ProcessManagementService::ActionResult& result) {
    return result ? std::string("(success)") : result.error().message;
}

// The display over TCP: "localhost:<n>" for ":<n>".
std::string tcpDisplay(const char* unixDisplay) {
    const std::string display = unixDisplay ? unixDisplay : "";
    const auto colon = display.find(':');
    return colon == std::string::npos ? std::string() : "localhost" + display.substr(colon);
}

// A client of the display over TCP.
class TcpClient : public test::XTestClient {
  public:
    TcpClient() : TcpClient(tcpDisplay(std::getenv("DISPLAY"))) {}
    const std::string display;

  private:
    explicit TcpClient(std::string name) : test::XTestClient(name.c_str()), display(std::move(name)) {}
};

// The refusal of a pid that a window only claims.
std::string claimRefusal(const std::string& name, pid_t pid) {
    return "The window only claims process ID " + std::to_string(pid) +
           " (_NET_WM_PID), which any client can write, and the X server does not report which process "
           "holds its connection, so it cannot be told that " +
           name + " owns the window." + kOnly;
}

// A window that claims `pid` on this computer (_NET_WM_PID and
// WM_CLIENT_MACHINE), as a client over TCP makes it.
test::TestWindowSpec claimSpec(const std::string& title, pid_t pid) {
    test::TestWindowSpec spec;
    spec.netWmName = title;
    spec.pid = std::uint32_t(pid);
    spec.clientMachine = ClientMachine::hostName();
    return spec;
}

// A copy of sleep outside the system folders: a process the protection
// policy lets the program end, which owns no window.
class Napper {
  public:
    Napper() {
        program_ = folder_.filePath("napper").toStdString();
        std::error_code ec;
        fs::copy_file("/bin/sleep", program_, ec);
        if (!ec)
            process_.emplace(program_, std::vector<std::string>{"60"});
    }
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    bool running() const {
        return runUntil([&] { return ProcFs::executablePath(pid()) == program_; }, 5s);
    }
    bool alive() const { return test::alive(pid()); }

  private:
    QTemporaryDir folder_;
    std::string program_;
    std::optional<test::ChildProcess> process_;
};

// A client over TCP names another process of the user as its own
// (_NET_WM_PID, with this computer's name). The window is listed as that
// process's, with a note that the window claims it, and the process, which
// holds no connection to the display, is not signalled.
TEST(ClaimedPid, ClaimedProcessIsNotedAndNeverSignalled) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    Napper napper;
    ASSERT_TRUE(napper.running());
    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claims the napper", napper.pid());
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);

    std::optional<WindowInfo> listed = test::waitForListedWindow(window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, napper.pid());
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    EXPECT_EQ(model->process()->processName, "napper");
    const DetailProperty* pid = property(*model, "win.pid");
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->value, std::to_string(napper.pid()));
    EXPECT_EQ(pid->source, DetailProperty::Source::inferred);
    EXPECT_EQ(pid->note, WindowOwner::claimedNote());

    const std::string refusal = claimRefusal(model->process()->name, napper.pid());
    expectEveryActionRefused(*model, refusal);
    EXPECT_EQ(messageOf(ProcessManagementService::forceQuit(*model->process())), refusal);
    runFor(300ms);
    EXPECT_TRUE(napper.alive());
    EXPECT_TRUE(claimer.isViewable(window));
}

// Large windows of a client over TCP, one that claims a process of the user
// and one that names none: their owner is not known, so neither is said to
// belong to a background application, nor is classed a large overlay for it.
TEST(ClaimedPid, AnOwnerNotKnownIsNotCalledBackground) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    Napper napper;
    ASSERT_TRUE(napper.running());
    TcpClient remote;
    ASSERT_TRUE(remote.ok()) << "no TCP connection to " << remote.display;
    const auto displays = DisplayService::displays();
    ASSERT_FALSE(displays.empty());
    const Rect screen = displays.front().frame;
    const auto large = [&](test::TestWindowSpec spec) {
        spec.x = std::int16_t(screen.minX());
        spec.y = std::int16_t(screen.minY());
        spec.width = std::uint16_t(screen.width());
        spec.height = std::uint16_t(screen.height());
        return remote.create(spec);
    };
    test::TestWindowSpec unclaimed;
    unclaimed.netWmName = "Names no process";
    const struct {
        const char* name;
        xcb_window_t window;
    } cases[] = {
        {"claimed", large(claimSpec("Claims the napper", napper.pid()))},
        {"not reported", large(unclaimed)},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.window, XCB_WINDOW_NONE) << c.name;
        std::optional<WindowInfo> listed = test::waitForListedWindow(c.window);
        ASSERT_TRUE(listed) << c.name;
        const std::vector<WindowInfo> windows{*listed};
        const auto rows = WindowRowBuilder::rows(windows, OwnerDirectory::shared().owners(windows), displays);
        ASSERT_EQ(rows.size(), 1u);
        // Large enough to be an overlay, were its owner a background one.
        EXPECT_TRUE(rows[0].traits.contains(WindowTraits::large)) << c.name;
        EXPECT_FALSE(rows[0].traits.contains(WindowTraits::backgroundOwner)) << c.name;
        EXPECT_EQ(rows[0].category, WindowCategory::regular) << c.name;

        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model)) << c.name;
        for (const Insight& insight : model->insights())
            EXPECT_NE(insight.kind, Insight::Kind::backgroundOwner) << c.name << ": " << insight.message;
    }
    EXPECT_EQ(listedWindow(cases[0].window)->ownerPID, napper.pid());
}

// A client over TCP claims the pid of another X client of the user, which
// holds a connection of its own to the display: holding one is not holding
// the claimant's, and the other client is never signalled.
TEST(ClaimedPid, ClaimOfAnotherXClientSignalsNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    test::XClientProcess local({"--window", "--name", "local-client"});
    ASSERT_TRUE(local.read("window"));
    ASSERT_TRUE(local.read("ready"));
    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claimer", local.pid());
    spec.deleteProtocol = true;
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);

    std::optional<WindowInfo> listed = test::waitForListedWindow(window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, local.pid());
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    expectEveryActionRefused(*model, claimRefusal(model->process()->name, local.pid()));
    runFor(300ms);
    EXPECT_TRUE(alive(local.pid()));
    EXPECT_TRUE(claimer.isViewable(window));
}

// The claim's class names a desktop entry of the user's: the claimed
// process's name, desktop entry and what Restart would open stay as they
// were without the claim.
TEST(ClaimedPid, ClaimLendsTheClaimedProcessNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkpath("applications"));
    {
        std::ofstream entry(data.filePath("applications/claimed-term.desktop").toStdString());
        entry << "[Desktop Entry]\nType=Application\nName=Claimed Term\nExec=/bin/true\n"
                 "StartupWMClass=ClaimedTerm\n";
    }
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().toStdString());

    test::XClientProcess local({"--window", "--name", "local-client"});
    const auto localWindow = local.read("window");
    ASSERT_TRUE(localWindow);
    ASSERT_TRUE(local.read("ready"));
    std::optional<WindowInfo> before = test::waitForListedWindow(*localWindow);
    ASSERT_TRUE(before);
    const auto detailsBefore = ProcessMetadataService::details(local.pid(), before->ownerName);
    ASSERT_TRUE(detailsBefore);

    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claimer", local.pid());
    spec.instanceName = "claimed-term";
    spec.className = "ClaimedTerm";
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(claimer.raise(window));
    std::optional<WindowInfo> claimant = test::waitForListedWindow(window);
    ASSERT_TRUE(claimant);
    EXPECT_EQ(claimant->ownerPID, local.pid());

    const auto after = listedWindow(*localWindow);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ownerName, before->ownerName);
    const auto detailsAfter = ProcessMetadataService::details(local.pid(), after->ownerName);
    ASSERT_TRUE(detailsAfter);
    EXPECT_EQ(detailsAfter->name, detailsBefore->name);
    EXPECT_EQ(detailsAfter->bundleIdentifier, detailsBefore->bundleIdentifier);
    // What Restart opens.
    EXPECT_EQ(detailsAfter->bundlePath, detailsBefore->bundlePath);
    EXPECT_EQ(detailsAfter->bundleIdentifier, std::nullopt);
}

// A window that only claims a pid is named by its own class in the list,
// not after the process it claims, whose own window keeps its name.
TEST(ClaimedPid, ClaimantIsNamedByItsOwnClass) {
    test::XClientProcess local({"--window", "--name", "local-client"});
    const auto localWindow = local.read("window");
    ASSERT_TRUE(localWindow);
    ASSERT_TRUE(local.read("ready"));
    std::optional<WindowInfo> before = test::waitForListedWindow(*localWindow);
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->ownerName);
    ASSERT_NE(before->ownerName, "ClaimantClass");

    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claimant", local.pid());
    spec.instanceName = "claimant";
    spec.className = "ClaimantClass";
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    std::optional<WindowInfo> claimant = test::waitForListedWindow(window);
    ASSERT_TRUE(claimant);
    EXPECT_EQ(claimant->ownerPID, local.pid());
    EXPECT_EQ(claimant->ownerName, "ClaimantClass");
    const auto after = listedWindow(*localWindow);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ownerName, before->ownerName);
}

// A dock window that claims another client's pid makes that client no
// desktop component: its own window keeps its actions.
TEST(ClaimedPid, ClaimedDockLendsNoProtection) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    test::XClientProcess local({"--window", "--name", "local-client"});
    const auto localWindow = local.read("window");
    ASSERT_TRUE(localWindow);
    ASSERT_TRUE(local.read("ready"));
    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claimed dock", local.pid());
    spec.types = {"_NET_WM_WINDOW_TYPE_DOCK"};
    const xcb_window_t dock = claimer.create(spec);
    ASSERT_NE(dock, XCB_WINDOW_NONE);
    ASSERT_TRUE(runUntil([&] { return listedWindow(dock).has_value(); }, 5s));

    std::optional<WindowInfo> listed = test::waitForListedWindow(*localWindow);
    ASSERT_TRUE(listed);
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    EXPECT_FALSE(model->process()->isSystem);
    EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
}

// A client over TCP that names its own pid is believed no more than one
// that names another's: the server knows no pid for it, so its claim gives
// it no process action, and it keeps running.
TEST(ClaimedPid, NetworkClientNamingItsOwnPidGetsNoProcessAction) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    const std::string display = tcpDisplay(std::getenv("DISPLAY"));
    test::XClientProcess remote({"--window", "--name", "remote-client", "--own-pid"}, {"DISPLAY=" + display});
    const auto window = remote.read("window");
    ASSERT_TRUE(window);
    ASSERT_TRUE(remote.read("ready"));
    std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, remote.pid());
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    expectEveryActionRefused(*model, claimRefusal(model->process()->name, remote.pid()));
    runFor(300ms);
    EXPECT_TRUE(alive(remote.pid()));
}

// The user runs an xclock over TCP and a hostile client over TCP claims the
// xclock's pid: the xclock holds a connection to the display, its own,
// which tells nothing of the hostile window. Quit, Force Quit and Restart
// of that window are refused, and the xclock runs on.
TEST(ClaimedPid, ClaimOfANetworkClientsPidSignalsNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    const std::string display = tcpDisplay(std::getenv("DISPLAY"));
    std::optional<test::ChildProcess> xclock;
    {
        test::ScopedEnvironment environment;
        environment.set("DISPLAY", display);
        xclock.emplace("/usr/bin/xclock",
                       std::vector<std::string>{"-name", "tcp-xclock", "-title", "TCP clock"});
    }
    ASSERT_GT(xclock->pid(), 0);
    // Once it has connected.
    auto clockListed = [] {
        const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
        return std::any_of(windows.begin(), windows.end(),
                           [](const WindowInfo& w) { return w.title == "TCP clock"; });
    };
    ASSERT_TRUE(runUntil(clockListed, 10s));

    test::XTestClient hostile(display.c_str());
    ASSERT_TRUE(hostile.ok()) << "no TCP connection to " << display;
    test::TestWindowSpec spec = claimSpec("Hostile", xclock->pid());
    spec.deleteProtocol = true;
    const xcb_window_t window = hostile.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    std::optional<WindowInfo> listed = test::waitForListedWindow(window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, xclock->pid());
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    expectEveryActionRefused(*model, claimRefusal(model->process()->name, xclock->pid()));
    EXPECT_EQ(messageOf(ProcessManagementService::forceQuit(*model->process())),
              claimRefusal(model->process()->name, xclock->pid()));
    runFor(300ms);
    EXPECT_TRUE(alive(xclock->pid()));
    EXPECT_TRUE(hostile.isViewable(window));
}

// A client over TCP that names no pid is listed with no owner: only the
// window can be closed. Under the pointer it is the window found, not the
// one behind it.
TEST(ClaimedPid, NetworkWindowWithoutPidIsListedAndFound) {
    test::XClientProcess behind({"--window", "--name", "behind"});
    const auto behindWindow = behind.read("window");
    ASSERT_TRUE(behindWindow);
    TcpClient remote;
    ASSERT_TRUE(remote.ok()) << "no TCP connection to " << remote.display;
    test::TestWindowSpec spec;
    spec.netWmName = "No pid";
    spec.x = 20;
    spec.y = 20;
    spec.width = 400;
    spec.height = 300;
    spec.deleteProtocol = true;
    const xcb_window_t window = remote.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(remote.raise(window));

    // Over the window behind, wherever the window manager put either.
    std::optional<WindowInfo> behindListed = test::waitForListedWindow(*behindWindow);
    ASSERT_TRUE(behindListed);
    const Point inside{behindListed->bounds.midX(), behindListed->bounds.midY()};
    const std::uint32_t place[] = {std::uint32_t(std::max(0.0, inside.x - 100)),
                                   std::uint32_t(std::max(0.0, inside.y - 100))};
    xcb_configure_window(remote.connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    remote.sync();
    std::optional<WindowInfo> listed;
    ASSERT_TRUE(runUntil(
        [&] {
            listed = listedWindow(window);
            return listed && Geometry::contains(listed->bounds, inside);
        },
        5s));
    EXPECT_FALSE(listed->hasOwnerPID());
    // The front-most listed window at a point inside both.
    const auto onScreen = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
    const auto front = std::find_if(onScreen.begin(), onScreen.end(), [&](const WindowInfo& w) {
        return Geometry::contains(w.bounds, inside);
    });
    ASSERT_NE(front, onScreen.end());
    EXPECT_EQ(front->id, window);

    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    EXPECT_FALSE(model->process());
    const std::string reason = WindowOwner::unreportedReason();
    EXPECT_EQ(model->protection().reason(), reason);
    const DetailProperty* pid = property(*model, "win.pid");
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->value, "Not reported");
    model->quit(true);
    EXPECT_EQ(model->message(), reason);
    EXPECT_TRUE(model->closeAvailability().isUnique()) << model->closeAvailability().reason;
    model->closeWindow();
    EXPECT_EQ(model->message(), "Asked " + model->appName() + " to close the window.");
    EXPECT_TRUE(alive(behind.pid()));
}

// Our own windows are known by our connections, not by a pid a window
// sets: a window that claims our pid is listed, with no owner.
TEST(ClaimedPid, ClaimOfOurOwnPidHidesNothing) {
    TcpClient claimer;
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << claimer.display;
    test::TestWindowSpec spec = claimSpec("Claims Paneprobe", ::getpid());
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    std::optional<WindowInfo> listed = test::waitForListedWindow(window);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->hasOwnerPID());
}

// Paneprobe reaches the display over TCP, so the server knows no pid for
// its own connection and its pids cannot be told to be this computer's: a
// window of a local client shows no process facts, offers no process action
// and says why, and its owner is not signalled.
TEST(RemoteDisplay, OwnConnectionOverTheNetworkShowsNoProcess) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    const char* unixDisplay = std::getenv("PANEPROBE_X_UNIX_DISPLAY");
    ASSERT_TRUE(unixDisplay) << "run with PANEPROBE_X_OVER_TCP=1";
    test::XClientProcess local({"--window", "--name", "local-client"},
                               {std::string("DISPLAY=") + unixDisplay});
    const auto window = local.read("window");
    ASSERT_TRUE(window);

    EXPECT_EQ(XConnection::shared().serverPid(), std::nullopt);
    std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, local.pid());
    // A process that cannot be looked up is not known to be a background one.
    const std::vector<WindowInfo> windows{*listed};
    const auto rows =
        WindowRowBuilder::rows(windows, OwnerDirectory::shared().owners(windows), DisplayService::displays());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].traits.contains(WindowTraits::backgroundOwner));

    const std::string reason =
        "The X server does not report which process Paneprobe's own connection comes "
        "from (a display reached over the network), so the process IDs it reports cannot "
        "be looked up here." +
        kOnly;
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    EXPECT_FALSE(model->process());
    EXPECT_EQ(model->protection().reason(), reason);
    const DetailProperty* executable = property(*model, "proc.exe");
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->note, reason);
    model->quit(true);
    EXPECT_EQ(model->message(), reason);
    model->beginRestart();
    EXPECT_EQ(model->restart(), nullptr);

    // No facts of the pid are gathered here; a caller that read them anyway
    // is refused all the same.
    EXPECT_FALSE(ProcessMetadataService::details(local.pid(), std::nullopt));
    auto details = ProcessMetadataService::details(local.pid(), std::nullopt, test::ThisNamespacesProc());
    ASSERT_TRUE(details);
    EXPECT_EQ(messageOf(ProcessManagementService::forceQuit(*details)), reason);
    runFor(300ms);
    EXPECT_EQ(::kill(local.pid(), 0), 0);
    EXPECT_FALSE(ProcFs::isZombie(local.pid()));
}

} // namespace
} // namespace paneprobe
