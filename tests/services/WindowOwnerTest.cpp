// Process actions reach only a process that holds a connection to the
// display: pids the server reports can be stale, and the program that made
// a window need not be the one that holds its connection.
#include "app/services/ProcessManagementService.h"

#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "app/services/WindowOwner.h"
#include "platform/process/ProcFs.h"

#include "tests/support/ProcessControlSupport.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::runFor;
using test::runUntil;

std::string messageOf(const ProcessManagementService::ActionResult& result) {
    return result ? std::string("(success)") : result.error().message;
}

// A copy of sleep outside the system folders, which the protection policy
// would let the program end.
std::string napper(const QTemporaryDir& folder) {
    const std::string program = folder.filePath("napper").toStdString();
    std::error_code ec;
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing, ec);
    fs::permissions(program, fs::perms::owner_all, ec);
    return ec ? std::string() : program;
}

// A program connects, hands its connection on (here to the test) and runs
// another program under its pid: the server still names that pid as the
// owner of the windows, and the program running there holds no connection.
TEST(WindowOwner, HandedOnConnectionLeavesThePidWithNoOwner) {
    if (test::runsAsRoot())
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string program = napper(folder);
    ASSERT_FALSE(program.empty());
    test::XTestClient client(test::XTestClient::OwnedByChild{program, {"60"}});
    ASSERT_TRUE(client.ok());
    test::TestWindowSpec spec;
    spec.netWmName = "Handed on";
    spec.deleteProtocol = true;
    const xcb_window_t window = client.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const pid_t owner = client.ownerPid();
    ASSERT_TRUE(
        runUntil([&] { return ProcFs::executablePath(owner) == fs::canonical(program).string(); }, 5s));

    // Listed under the pid that now runs the napper.
    const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    const auto listed =
        std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == window; });
    ASSERT_NE(listed, windows.end());
    EXPECT_EQ(listed->ownerPID, owner);

    auto details = test::inspectedDetails(owner);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->processName, "napper");
    const std::string refusal =
        details->name + " (PID " + std::to_string(owner) +
        ") holds no connection to this display, so it does not own the window. Only the "
        "window itself can be closed from here.";
    EXPECT_EQ(WindowOwner::connectionReason(*details), refusal);
    EXPECT_EQ(messageOf(ProcessManagementService::forceQuit(*details)), refusal);
    EXPECT_EQ(messageOf(ProcessManagementService::requestQuit(*details)), refusal);
    runFor(300ms);
    EXPECT_EQ(::kill(owner, 0), 0);
    EXPECT_FALSE(ProcFs::isZombie(owner));
    // The window is still there, its connection held by the test.
    EXPECT_TRUE(client.isViewable(window));
}

// The same process space: the server reports our own connection under our
// own pid, and a window the server knows the client of is no claim.
TEST(WindowOwner, SameProcessSpaceAndKnownClients) {
    XConnection& connection = XConnection::forThisThread();
    EXPECT_EQ(WindowOwner::processSpaceReason(connection), std::nullopt);
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    const xcb_window_t window = client.create({});
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_FALSE(WindowOwner::isClaimed(window, connection));
}

} // namespace
} // namespace paneprobe
