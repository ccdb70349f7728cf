// Owners the X server knows no pid of: a client connected over TCP that
// names someone else's pid, and Paneprobe itself reaching the display over
// the network. Run in a session whose server listens on localhost.
#include "tests/support/gui/DetailSupport.h"

#include "app/services/ProcessManagementService.h"
#include "app/services/WindowOwner.h"
#include "platform/ClientMachine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ThisNamespacesProc.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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
    bool alive() const { return pid() > 0 && ::kill(pid(), 0) == 0 && !ProcFs::isZombie(pid()); }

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
    const std::string display = tcpDisplay(std::getenv("DISPLAY"));
    test::XTestClient claimer(display.c_str());
    ASSERT_TRUE(claimer.ok()) << "no TCP connection to " << display;
    test::TestWindowSpec spec;
    spec.netWmName = "Claims the napper";
    spec.pid = std::uint32_t(napper.pid());
    spec.clientMachine = ClientMachine::hostName();
    const xcb_window_t window = claimer.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);

    std::optional<WindowInfo> listed;
    ASSERT_TRUE(runUntil([&] { return (listed = listedWindow(window)).has_value(); }, 5s));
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

    const std::string refusal = model->process()->name + " (PID " + std::to_string(napper.pid()) +
                                ") holds no connection to this display, so it does not own the window." +
                                kOnly;
    EXPECT_EQ(model->protection().reason(), refusal);
    for (bool force : {true, false}) {
        model->quit(force);
        EXPECT_EQ(model->message(), refusal);
    }
    // The restart's quit goes through the same check.
    model->beginRestart();
    ASSERT_NE(model->restart(), nullptr);
    EXPECT_TRUE(runUntil(
        [&] { return model->restart()->phase().kind() == RestartCoordinator::Phase::Kind::failed; }, 5s));
    EXPECT_EQ(model->restart()->phase(), RestartCoordinator::Phase::failed(refusal));
    EXPECT_EQ(messageOf(ProcessManagementService::forceQuit(*model->process())), refusal);
    runFor(300ms);
    EXPECT_TRUE(napper.alive());
    EXPECT_TRUE(claimer.isViewable(window));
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
    std::optional<WindowInfo> listed;
    ASSERT_TRUE(runUntil([&] { return (listed = listedWindow(*window)).has_value(); }, 5s));
    EXPECT_EQ(listed->ownerPID, local.pid());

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
