// Paneprobe's detail and process actions as they run in a pid namespace of
// their own (a container or sandbox): run under unshare, it finds a window
// of the host, starts a decoy under the host pid of the window's owner in
// its own namespace, and tries what a user would: the detail pane's Force
// Quit, then Force Quit on the facts of that pid. It prints what it saw:
//   facts yes|no, reason <text>, note <text>, message <text>,
//   direct <text>, row-path <path>|none, own-window listed|hidden,
//   decoy alive|killed
//   paneprobe-test-foreign-owner WINDOW DECOY-PROGRAM
#include "app/detail/WindowDetailModel.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/XConnection.h"
#include "tests/support/ThisNamespacesProc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace paneprobe;

namespace {

void say(const std::string& key, const std::string& value) {
    std::printf("%s %s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// A child running `program` under `pid` in this namespace.
pid_t startDecoy(pid_t pid, const std::string& program) {
    std::ofstream("/proc/sys/kernel/ns_last_pid") << (pid - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        char seconds[] = "30";
        char* argv[] = {const_cast<char*>(program.c_str()), seconds, nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    return child;
}

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::uint32_t id = std::uint32_t(std::stoul(argv[1]));
    const std::string decoyProgram = argv[2];

    // A window of our own, which the list leaves out also here.
    XConnection& connection = XConnection::shared();
    xcb_connection_t* c = connection.connection();
    if (!c)
        return 2;
    const xcb_window_t own = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, connection.root(), 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(c, own);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    const auto window =
        std::find_if(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
    if (window == windows.end()) {
        say("error", "window not listed");
        return 3;
    }
    const bool listed =
        std::any_of(windows.begin(), windows.end(), [own](const WindowInfo& w) { return w.id == own; });
    say("own-window", listed ? "listed" : "hidden");
    const pid_t decoy = startDecoy(window->ownerPID, decoyProgram);
    if (decoy != window->ownerPID) {
        say("error", "the decoy did not get pid " + std::to_string(window->ownerPID));
        ::kill(decoy, SIGKILL);
        return 4;
    }
    waitFor(
        [&] {
            return ProcFs::executablePath(decoy).value_or("").ends_with(
                decoyProgram.substr(decoyProgram.rfind('/')));
        },
        5000);

    // The window's row names no executable of this namespace.
    const auto owners = OwnerDirectory::shared().owners({*window});
    const auto owner = owners.find(window->ownerPID);
    say("row-path", owner != owners.end() && owner->second.executablePath ? *owner->second.executablePath
                                                                          : std::string("none"));

    WindowDetailModel::Options options;
    options.timing.forceQuitWait = std::chrono::milliseconds(500);
    WindowDetailModel model(*window, {*window}, {}, {}, options);
    model.load();
    waitFor([&] { return !model.loading(); }, 10000);
    say("facts", model.process() ? "yes" : "no");
    say("reason", model.protection().reason().value_or(""));
    for (const DetailProperty& property : model.properties()) {
        if (property.key == "proc.exe")
            say("note", property.note.value_or(""));
    }
    model.quit(true);
    say("message", model.message().value_or(""));

    // What the checks say about the facts of that pid, however they were had.
    if (auto details = ProcessMetadataService::details(decoy, std::nullopt, test::ThisNamespacesProc())) {
        const auto result = ProcessManagementService::forceQuit(*details);
        say("direct", result ? std::string("(force quit)") : result.error().message);
    }
    QThread::msleep(300);
    int status = 0;
    const bool killed = ::waitpid(decoy, &status, WNOHANG) == decoy;
    say("decoy", killed ? "killed" : "alive");
    ::kill(decoy, SIGKILL);
    ::waitpid(decoy, nullptr, 0);
    return 0;
}
