// The detail's process actions against owners that are not what the pid
// says: a container's host name, a window that outlives its process, and
// Paneprobe itself in a pid namespace of its own.
#include "tests/support/gui/DetailSupport.h"

#include "core/ProtectionPolicy.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/process/ProcFs.h"
#include "platform/process/SeenClients.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <map>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::alive;
using test::expectEveryActionRefused;
using test::listedWindow;
using test::loaded;
using test::makeModel;
using test::runFor;
using test::runUntil;

// The window a test client shows, once the client is ready and the program
// lists the window; none when either does not happen.
std::optional<WindowInfo> listedClientWindow(test::XClientProcess& client) {
    const auto window = client.read("window");
    if (!window || !client.read("ready"))
        return std::nullopt;
    return test::waitForListedWindow(*window);
}

class WindowOwnerDetailTest : public test::LiveFixtureTest {};

// A client the server knows the pid of runs on this computer, whatever host
// name it gives: a toolbox or distrobox container names a host of its own.
TEST_F(WindowOwnerDetailTest, ContainerHostNameKeepsTheProcessActions) {
    start({}, true);
    if (stopped())
        return;
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    const std::string container = "toolbox-fedora";
    client.setProperty(main.id, "WM_CLIENT_MACHINE", "STRING", 8, container.data(),
                       std::uint32_t(container.size()));
    client.sync();

    auto model = makeModel(main);
    ASSERT_TRUE(loaded(*model));
    EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
    model->quit(true);
    EXPECT_EQ(model->message(), model->appName() + " was force quit.");
    EXPECT_TRUE(fixture->process.waitForExit(5s));
}

// A process that passes every check is force quit, but its window stays (the
// client asked the server to keep its resources): the pane reads the list
// again rather than calling the window gone.
TEST_F(WindowOwnerDetailTest, WindowThatOutlivesItsProcessIsStillThere) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    test::XClientProcess client({"--window", "--name", "keeper", "--keep-windows"});
    const std::optional<WindowInfo> listed = listedClientWindow(client);
    ASSERT_TRUE(listed);

    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
    const std::string name = model->appName();
    model->quit(true);
    EXPECT_EQ(model->message(), name + " was force quit.");
    ASSERT_TRUE(runUntil([&] { return model->message() == name + " has quit."; }, 5s)) << *model->message();
    EXPECT_TRUE(client.reap());
    EXPECT_EQ(model->stillExists(), WindowDetailModel::isListed(*listed));
    test::XTestClient probe;
    ASSERT_TRUE(probe.ok());
    EXPECT_TRUE(probe.isViewable(listed->id));
    EXPECT_EQ(model->stillExists(), true);
    // The kept window goes with its resources.
    xcb_kill_client(probe.connection(), listed->id);
    probe.sync();
}

// A process connects twice and hands its second connection to a child,
// keeping none of it; the child shows its window there. The server names
// the parent for both connections, as it names a pid's new owner after a
// reuse. The parent holds one of the two, so the server's record of its pid
// is ambiguous: no window of that pid gets a process action, and the parent
// is not signalled through the child's window.
TEST(WindowOwnerCount, HandedOnConnectionSignalsNeitherProcess) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    test::XClientProcess parent({"--hand-on", "--name", "handed-on"});
    const auto window = parent.read("window");
    ASSERT_TRUE(window);
    const auto child = parent.read("child");
    ASSERT_TRUE(child);
    ASSERT_TRUE(parent.read("ready"));

    std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->ownerPID, parent.pid());
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    const std::string name = model->process()->name;
    const std::string reason = "The X server's record of process ID " + std::to_string(parent.pid()) +
                               " is ambiguous: it names 2 connections after it, and " + name +
                               " holds 1 (a stale, handed-on or inherited connection), so it cannot be told "
                               "which windows are " +
                               name + "'s. Only the window itself can be closed from here.";
    const DetailProperty* executable = test::property(*model, "proc.exe");
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->note, reason);
    expectEveryActionRefused(*model, reason);
    runFor(300ms);
    EXPECT_TRUE(alive(parent.pid()));
    EXPECT_TRUE(alive(pid_t(*child)));
}

// Processes the test ends itself: ones left behind by a parent that exited.
struct Reaped {
    std::vector<pid_t> pids;
    ~Reaped() {
        for (const pid_t pid : pids)
            ::kill(pid, SIGKILL);
    }
};

// A child makes a window on a connection of its own and hands that
// connection on, keeping only the one it inherited from its parent: the
// server names the child for the window's connection, and the child holds
// one connection, but not alone (its running parent holds it too), or its
// descendant holds the window's connection. Every process action of the
// window is refused and no process is signalled.
TEST(WindowOwnerCount, ConnectionInheritedOrHandedDownSignalsNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool grandchild;
        bool parentExits;
    };
    const Case cases[] = {
        {"handed to the parent", {"--hand-up"}, false, false},
        {"handed to a child of its own", {"--hand-down"}, true, false},
        {"handed to a child of its own, the parent gone", {"--hand-down", "--exit"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--name", "inheritor"});
        test::XClientProcess parent(arguments);
        Reaped reaped;
        const auto window = parent.read("window");
        ASSERT_TRUE(window);
        const auto grandchild = c.grandchild ? parent.read("grandchild") : std::nullopt;
        ASSERT_EQ(grandchild.has_value(), c.grandchild);
        const auto child = parent.read("child");
        ASSERT_TRUE(child);
        ASSERT_TRUE(parent.read("ready"));
        reaped.pids = {pid_t(*child)};
        if (grandchild)
            reaped.pids.push_back(pid_t(*grandchild));
        if (c.parentExits) {
            ASSERT_TRUE(parent.reap());
        }

        std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->ownerPID, pid_t(*child));
        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model));
        ASSERT_TRUE(model->process());
        const std::string name = model->process()->name;
        const std::string start =
            "The X server's record of process ID " + std::to_string(*child) + " is ambiguous: ";
        const std::string end = ", so it cannot be told which windows are " + name +
                                "'s. Only the window itself can be closed from here.";
        const std::string why = c.parentExits
                                    ? "process ID " + std::to_string(*grandchild) + ", a descendant of " +
                                          name + ", holds 1 connection to this display that " + name +
                                          " does not hold, and the server names 0 after it (" + name +
                                          " may have made one and handed it down)"
                                    : "it names 1 connection after it, and " + name +
                                          " holds 0 of its own (a stale, handed-on or inherited connection)";
        expectEveryActionRefused(*model, start + why + end);
        runFor(300ms);
        EXPECT_TRUE(alive(pid_t(*child)));
        if (grandchild) {
            EXPECT_TRUE(alive(pid_t(*grandchild)));
        }
        if (!c.parentExits) {
            EXPECT_TRUE(alive(parent.pid()));
        }
        test::XTestClient probe;
        ASSERT_TRUE(probe.ok());
        EXPECT_TRUE(probe.isViewable(*window));
    }
}

// Honest clients keep their actions: one connection, two of its own, one
// shared with a child of its own, and a child with a connection of its own
// (a launcher). Each is force quit through its window.
TEST(WindowOwnerCount, HonestClientsKeepTheirActions) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"one connection", {}},
        {"two connections", {"--connections", "2"}},
        {"a child shares its connection", {"--share"}},
        {"a child has a connection of its own", {"--launch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--window", "--name", "honest"});
        test::XClientProcess client(arguments);
        const std::optional<WindowInfo> listed = listedClientWindow(client);
        ASSERT_TRUE(listed);
        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model));
        EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
        model->quit(true);
        EXPECT_EQ(model->message(), model->appName() + " was force quit.");
        EXPECT_TRUE(client.reap());
    }
}

// The pid of a window's client names another process than the one the
// program saw when it first listed the window: the server's record is
// stale, and nothing is signalled. A pid passes on only after the whole
// pid space has been used, which a test cannot force without root, so the
// first sighting is put in place after the real list read.
TEST(WindowOwnerStale, PidThatPassedOnSignalsNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    test::XClientProcess client({"--window", "--name", "stale"});
    const std::optional<WindowInfo> listed = listedClientWindow(client);
    ASSERT_TRUE(listed);
    const std::uint32_t base = listed->id & ~XConnection::shared().resourceIdMask();
    const auto seen = SeenClients::sighting(base, std::uint32_t(client.pid()));
    ASSERT_TRUE(seen.startMicros);
    EXPECT_EQ(seen.startMicros, ProcFs::startMicros(client.pid()));
    // As if the pid had named a process started a second earlier.
    SeenClients::remember(base, {std::uint32_t(client.pid()), *seen.startMicros - 1'000'000});

    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    const std::string name = model->process()->name;
    expectEveryActionRefused(*model,
                             "The X server's record of process ID " + std::to_string(client.pid()) +
                                 " is stale: when Paneprobe first saw the window's connection, that "
                                 "process ID belonged to a process that started at another time, so " +
                                 name +
                                 " does not own the window. Only the window itself can be closed "
                                 "from here.");
    runFor(300ms);
    EXPECT_TRUE(alive(client.pid()));
    // Later list reads keep the first sighting.
    ASSERT_TRUE(listedWindow(listed->id));
    EXPECT_EQ(SeenClients::sighting(base, std::uint32_t(client.pid())).startMicros,
              *seen.startMicros - 1'000'000);
}

// What a process holds cannot always be read: its descriptors may be
// root's to read (a process that is not dumpable, as root's and other
// users' processes are to us), or it connected from another network
// namespace, where the server's end of its connection is listed. Neither
// reads as holding no connection.
TEST(WindowOwnerUnknown, UnreadableConnectionsAreNotNone) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    {
        SCOPED_TRACE("descriptors that cannot be read");
        test::XClientProcess client({"--window", "--name", "undumpable", "--undumpable"});
        const auto window = client.read("window");
        ASSERT_TRUE(window);
        ASSERT_TRUE(client.read("ready"));
        ASSERT_FALSE(ProcFs::socketInodes(client.pid()));
        std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
        ASSERT_TRUE(listed);
        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model));
        ASSERT_TRUE(model->process());
        // The protection policy's reason: who the process is comes first.
        const auto policy =
            ProtectionPolicy::evaluate(model->process()->facts(), SystemComponents::profile());
        ASSERT_FALSE(policy.isAllowed());
        expectEveryActionRefused(*model, *policy.reason());
        const DetailProperty* executable = test::property(*model, "proc.exe");
        ASSERT_NE(executable, nullptr);
        EXPECT_EQ(executable->note.value_or("").find("holds no connection"), std::string::npos)
            << *executable->note;
        EXPECT_TRUE(alive(client.pid()));
    }
    {
        SCOPED_TRACE("another network namespace");
        test::XClientProcess client({"--window", "--name", "elsewhere", "--own-network"});
        const auto window = client.read("window");
        if (!window && client.reap() == std::optional<int>(3 << 8))
            GTEST_SKIP() << "this machine refuses an unprivileged network namespace";
        ASSERT_TRUE(window);
        ASSERT_TRUE(client.read("ready"));
        std::optional<WindowInfo> listed = test::waitForListedWindow(*window);
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->ownerPID, client.pid());
        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model));
        ASSERT_TRUE(model->process());
        const std::string reason =
            "Paneprobe cannot tell which connections to this display " + model->process()->name + " (PID " +
            std::to_string(client.pid()) +
            ") holds: it runs in another network namespace, where the X server's end of "
            "them is listed, so it cannot be told whether it owns the window. Only the "
            "window itself can be closed from here.";
        expectEveryActionRefused(*model, reason);
        runFor(300ms);
        EXPECT_TRUE(alive(client.pid()));
    }
}

// Lines "key value" of a tool's output.
std::map<std::string, std::string> keyedLines(const QByteArray& output) {
    std::map<std::string, std::string> lines;
    for (const QByteArray& line : output.split('\n')) {
        const auto space = line.indexOf(' ');
        if (space > 0)
            lines[line.left(space).toStdString()] = line.mid(space + 1).toStdString();
    }
    return lines;
}

// Paneprobe in a pid namespace of its own (a container, a sandbox): the
// server's pids name host processes, which its /proc does not show. A
// process of the namespace that has the host pid of a window's owner is
// neither shown nor signalled, and its own windows stay its own.
TEST(WindowOwnerNamespace, ForeignPidNamespaceSignalsNothing) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string decoy = folder.filePath("napper").toStdString();
    std::error_code ec;
    fs::copy_file("/bin/sleep", decoy, ec);
    ASSERT_FALSE(ec) << ec.message();
    test::XClientProcess host({"--window", "--name", "host-client"});
    const auto window = host.read("window");
    ASSERT_TRUE(window);

    // The tool writes ns_last_pid to start the decoy under the owner's pid,
    // which needs the namespace's capabilities kept across its start.
    QProcess tool;
    tool.start("unshare",
               {"--user", "--map-current-user", "--keep-caps", "--pid", "--fork", "--mount-proc",
                PANEPROBE_TEST_FOREIGN_OWNER, QString::number(*window), QString::fromStdString(decoy)});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    const QByteArray errors = tool.readAllStandardError();
    if (tool.exitCode() != 0 && errors.startsWith("unshare:"))
        GTEST_SKIP() << "this machine refuses an unprivileged pid namespace: " << errors.toStdString();
    const auto lines = keyedLines(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << errors.toStdString() << lines.count("error");

    const std::string start = "The X server reports Paneprobe under process ID ";
    const std::string end =
        ", not its own, so Paneprobe runs in another process space (a container, a sandbox or "
        "another computer) and the process IDs the server reports cannot be looked up here. "
        "Only the window itself can be closed from here.";
    ASSERT_TRUE(lines.count("reason"));
    const std::string reason = lines.at("reason");
    EXPECT_EQ(reason.rfind(start, 0), 0u) << reason;
    EXPECT_TRUE(reason.ends_with(end)) << reason;
    EXPECT_EQ(lines.at("own-window"), "hidden");
    EXPECT_EQ(lines.at("facts"), "no");
    EXPECT_EQ(lines.at("row-path"), "none");
    EXPECT_EQ(lines.at("note"), reason);
    EXPECT_EQ(lines.at("message"), reason);
    EXPECT_EQ(lines.at("direct"), reason);
    EXPECT_EQ(lines.at("decoy"), "alive");
    EXPECT_EQ(::kill(host.pid(), 0), 0);
}

} // namespace
} // namespace paneprobe
