// An inspection under a window manager that sets no EWMH hints (the
// session's PANEPROBE_WM): the client under the real pointer is named, not
// the frame around it, and its Quit ends that client.
#include "app/detail/WindowDetailModel.h"
#include "app/inspection/InspectionSession.h"
#include "app/services/DisplayService.h"
#include "platform/process/ProcFs.h"
#include "tests/support/ChildProcess.h"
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

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// The one window whose WM_NAME is exactly the title, once the window manager
// has put it in a frame.
std::optional<std::uint32_t> framedWindowTitled(const std::string& title) {
    std::istringstream ids(output("xdotool search --name '^" + title + "$' 2>/dev/null"));
    std::vector<std::uint32_t> found;
    for (std::uint32_t id = 0; ids >> id;)
        found.push_back(id);
    if (found.size() != 1)
        return std::nullopt;
    const std::string root = output("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
    const std::string parent = output("xwininfo -children -id " + std::to_string(found.front()) +
                                      " | sed -n 's/.*Parent window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
    if (parent.empty() || parent == root)
        return std::nullopt;
    return found.front();
}

// The window manager of this session: scripts/xsession, our parent, started it.
std::optional<pid_t> sessionWindowManager() {
    const char* name = std::getenv("PANEPROBE_WM");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string file = entry.path().filename().string();
        if (!name || file.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(file);
        const auto record = ProcFs::record(pid);
        if (record && record->ppid == ::getppid() && ProcFs::name(pid) == name)
            return pid;
    }
    return std::nullopt;
}

TEST(InspectionUnderTwm, NamesTheClientUnderThePointerAndItsQuitEndsThatClient) {
    if (::getuid() == 0)
        GTEST_SKIP()
            << "the protection policy refuses root's processes; scripts/test runs this as a normal user";
    const auto manager = sessionWindowManager();
    ASSERT_TRUE(manager) << "run with PANEPROBE_WM=twm";
    const std::string title = "Paneprobe inspected";
    test::ChildProcess xterm("/usr/bin/xterm",
                             {"-T", title, "-geometry", "40x10+300+300", "-e", "sleep", "600"});
    std::optional<std::uint32_t> client;
    ASSERT_TRUE(pumpUntil([&] { return (client = framedWindowTitled(title)).has_value(); }));
    ASSERT_FALSE(DisplayService::pointerOverride);
    ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", QString::number(*client), "60", "60"}), 0);

    CompletionProbe probe;
    int renders = 0;
    auto session = InspectionSession::create(AppSettings{}, probe.completion());
    QObject::connect(session.get(), &InspectionSession::rendered, [&] { ++renders; });
    session->start();
    ASSERT_TRUE(pumpUntil([&] { return renders > 0 || session->isFinished(); }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    ASSERT_TRUE(probe.result);
    const auto suggested = probe.result->ranking.suggested();
    ASSERT_TRUE(suggested);
    EXPECT_EQ(suggested->window.id, *client);
    EXPECT_EQ(suggested->window.ownerPID, xterm.pid());
    EXPECT_EQ(suggested->window.title, title);
    EXPECT_EQ(probe.result->selectedID, suggested->window.id);

    WindowDetailModel detail(suggested->window, probe.result->windows, probe.result->ranking.candidates,
                             probe.result->displays);
    detail.load();
    ASSERT_TRUE(pumpUntil([&] { return !detail.loading(); }));
    ASSERT_TRUE(detail.process());
    detail.quit(false);
    EXPECT_TRUE(pumpUntil([&] { return ::waitpid(xterm.pid(), nullptr, WNOHANG) == xterm.pid(); }))
        << detail.message().value_or("no message");
    EXPECT_EQ(::kill(*manager, 0), 0) << "the window manager is gone";
}

} // namespace
} // namespace paneprobe
