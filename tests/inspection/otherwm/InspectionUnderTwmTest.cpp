// An inspection under a window manager that sets no EWMH hints (the
// session's PANEPROBE_WM): the client under the real pointer is named, not
// the frame around it, and its Quit ends that client.
#include "app/detail/WindowDetailModel.h"
#include "app/inspection/InspectionSession.h"
#include "app/services/DisplayService.h"
#include "platform/process/ProcFs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SessionWindows.h"
#include "tests/support/gui/OverlayProbe.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

using test::CompletionProbe;
using test::pumpUntil;
using test::xdotool;

// The one window whose WM_NAME is exactly the title, once the window manager
// has put it in a frame.
std::optional<std::uint32_t> framedWindowTitled(const std::string& title) {
    // Returns the window only once frameOf reports a frame different from the window itself.
    // Before the window manager reparents the client it returns nullopt, so pumpUntil keeps
    // polling.
    const auto window = test::windowTitled(title);
    const auto frame = window ? test::frameOf(*window) : std::nullopt;
    if (!frame || *frame == *window)
        return std::nullopt;
    return window;
}

TEST(InspectionUnderTwm, NamesTheClientUnderThePointerAndItsQuitEndsThatClient) {
    // The test cannot run as root because the protection policy refuses root's processes.
    if (::getuid() == 0)
        GTEST_SKIP()
            << "the protection policy refuses root's processes; scripts/test runs this as a normal user";
    // The session's window manager, used at the end to check that it is still alive.
    const auto manager = test::sessionWindowManager();
    ASSERT_TRUE(manager) << "run with PANEPROBE_WM=twm";
    const std::string title = "Paneprobe inspected";
    // sleep 600 keeps the xterm open for the whole test, until Quit ends it.
    test::ChildProcess xterm("/usr/bin/xterm",
                             {"-T", title, "-geometry", "40x10+300+300", "-e", "sleep", "600"});
    std::optional<std::uint32_t> client;
    ASSERT_TRUE(pumpUntil([&] { return (client = framedWindowTitled(title)).has_value(); }));
    // With no override, the inspection ranks the real pointer position.
    ASSERT_FALSE(DisplayService::pointerOverride);
    // --sync makes xdotool return only once the pointer is inside the client, at (60, 60) relative
    // to it.
    ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", QString::number(*client), "60", "60"}), 0);

    CompletionProbe probe;
    int renders = 0;
    auto session = InspectionSession::create(AppSettings{}, probe.completion());
    QObject::connect(session.get(), &InspectionSession::rendered, [&] { ++renders; });
    session->start();
    // The click is sent only after a first render, or after the session has finished, so a running
    // inspection is there to receive it.
    ASSERT_TRUE(pumpUntil([&] { return renders > 0 || session->isFinished(); }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    ASSERT_TRUE(probe.result);
    const auto suggested = probe.result->ranking.suggested();
    ASSERT_TRUE(suggested);
    // The suggestion is the client window, not the frame the window manager put around it.
    EXPECT_EQ(suggested->window.id, *client);
    EXPECT_EQ(suggested->window.ownerPID, xterm.pid());
    EXPECT_EQ(suggested->window.title, title);
    EXPECT_EQ(probe.result->selectedID, suggested->window.id);

    // Loading is asynchronous, so the test waits for it to finish before asking for the process.
    WindowDetailModel detail(suggested->window, probe.result->windows, probe.result->ranking.candidates,
                             probe.result->displays);
    detail.load();
    ASSERT_TRUE(pumpUntil([&] { return !detail.loading(); }));
    ASSERT_TRUE(detail.process());
    detail.quit(false);
    // waitpid with WNOHANG returns the pid only once the xterm has exited and been reaped. The
    // message from detail is printed if it does not exit.
    EXPECT_TRUE(pumpUntil([&] { return ::waitpid(xterm.pid(), nullptr, WNOHANG) == xterm.pid(); }))
        << detail.message().value_or("no message");
    // Signal 0 only checks that the process exists: Quit must have ended the client and nothing
    // else.
    EXPECT_EQ(::kill(*manager, 0), 0) << "the window manager is gone";
}

} // namespace
} // namespace paneprobe
