/*
 * Checks how Workspace expands desktop-entry Exec lines, starts programs, opens applications,
 * reveals files and opens URLs, against real child processes, the X display and a private D-Bus
 * daemon. expandExec turns an entry's Exec line into an argument vector, launchCommand does the
 * same for a bundle, and launchChild spawns that vector directly; the tests check that each piece
 * arrives unchanged and that bare names resolve only through absolute PATH folders.
 * openApplication answers through a callback, so openAndSee spins the event loop until it answers,
 * and the tests then compare the pid, its windows and its /proc command line. The tests change
 * HOME, PATH, the working folder and Qt's URL handlers, and undo each change before they return.
 */
#include "platform/applications/Workspace.h"

#include "platform/applications/RunningApplication.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XProperties.h"
#include "platform/x11/XRequests.h"

#include "tests/support/FixtureProcess.h"
#include "tests/support/ProcessControlSupport.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp, so the private dbus-daemon inherits this process's environment.
extern char** environ;

// moc needs names it can spell, so these stand outside the anonymous namespace.
namespace paneprobe::test {

// org.freedesktop.FileManager1 as a file manager offers it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    // One (URIs, startup id) pair per ShowItems call, in arrival order; the reveal test expects
    // exactly one pair.
    std::vector<std::pair<QStringList, QString>> calls;
  public slots:
    // The slot's name and signature form the D-Bus method, exported through ExportAllSlots, so
    // renaming the slot breaks the lookup. It records the call instead of showing anything.
    void ShowItems(const QStringList& uris, const QString& startupId) { calls.emplace_back(uris, startupId); }
};

// Catches what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Each URL that reached the handler, in order; the tests clear it between requests.
    std::vector<QUrl> urls;
  public slots:
    // Registered by its name "open" through setUrlHandler, so this name must not change.
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace paneprobe::test

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;
using test::FixtureProcess;
using test::LaunchedProcess;
using test::runUntil;

using OpenResult = Result<RunningApplication, WorkspaceError>;

// The entry's Name "Demo", Icon "demo-icon" and path "/apps/demo.desktop" are what %c, %i and %k
// expand to in ExpandsExecLines. If parsing fails, the failure is recorded and a default entry is
// returned, so the case still runs and reports its own mismatch.
DesktopEntry entryWithExec(const std::string& exec) {
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Demo\nIcon=demo-icon\nExec=" + exec + "\n";
    auto entry = DesktopEntry::parse(text, "demo.desktop", "/apps/demo.desktop");
    EXPECT_TRUE(entry) << exec;
    return entry.value_or(DesktopEntry{});
}

// The wait is the launch timeout plus five seconds, so a timeout that Workspace reports itself
// still arrives as an answer. The result is nullopt only when no callback came in that time.
std::optional<OpenResult> openAndSee(const std::string& path, OpenConfiguration configuration,
                                     std::chrono::milliseconds timeout = Workspace::kLaunchTimeout) {
    QObject context;
    std::optional<OpenResult> answer;
    Workspace::openApplication(
        path, configuration, &context, [&](OpenResult result) { answer = std::move(result); }, timeout);
    runUntil([&] { return answer.has_value(); }, timeout + 5s);
    return answer;
}

// Turns an answer into text for assertion messages: the pid on success, otherwise the error's
// sentence.
std::string describe(const std::optional<OpenResult>& result) {
    if (!result)
        return "no answer";
    return *result ? "pid " + std::to_string(result->value().processIdentifier())
                   : result->error().localizedDescription;
}

// The arguments a process was started with.
Args commandLine(std::int32_t pid) {
    // /proc/<pid>/cmdline ends each argument with a NUL byte, so "prog\0--x\0" splits into
    // {"prog", "--x"}. Bytes after the last NUL are dropped, and an unreadable file gives an empty
    // vector.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Args args;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

// The temporary stream closes at the end of the statement, so the file is complete before the
// caller uses it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Exec lines as they stand in an entry file: the file's escapes, then the
// quoting rules, then the field codes. Whatever a shell would make of them,
// every piece arrives as it is written.
TEST(Workspace, ExpandsExecLines) {
    // arguments are the files or URLs handed to the launch; an empty expected vector means the
    // Exec line is refused.
    struct Case {
        std::string exec;
        Args arguments;
        Args expected;
    };
    // "prog --file=%f" with {"x", "y"} gives only "--file=x", because %f takes just the first
    // argument and a line with a field code gets no extra arguments appended. "prog --flag" has no
    // field code, so "extra" goes on the end. An empty list under %U or %f leaves nothing. %i
    // becomes "--icon demo-icon", and the codes %d %D %n %N %v %m %z expand to nothing, which
    // turns "x%zy" into "xy".
    const Case cases[] = {
        {"prog %U", {}, {"prog"}},
        {"prog %U", {"a", "b c"}, {"prog", "a", "b c"}},
        {"prog %F --then", {"a", "b"}, {"prog", "a", "b", "--then"}},
        {"prog %f", {}, {"prog"}},
        {"prog --file=%f", {"x", "y"}, {"prog", "--file=x"}},
        {"prog %u", {"https://example.org/?q=1&r=2"}, {"prog", "https://example.org/?q=1&r=2"}},
        {"prog %i %c %k", {}, {"prog", "--icon", "demo-icon", "Demo", "/apps/demo.desktop"}},
        {"prog 100%% %%f", {}, {"prog", "100%", "%f"}},
        {"prog %d %D %n %N %v %m %z x%zy", {}, {"prog", "xy"}},
        {"prog --flag", {"extra"}, {"prog", "--flag", "extra"}},
        {R"("/opt/My App/bin/app" "two words" plain)", {}, {"/opt/My App/bin/app", "two words", "plain"}},
        {R"(prog "" end)", {}, {"prog", "", "end"}},
        {R"(prog "say \"hi\"" "back\\\\slash" "\$HOME" "\`id\`")",
         {},
         {"prog", "say \"hi\"", "back\\slash", "$HOME", "`id`"}},
        {R"x(prog "; rm -rf ~" "$(reboot)" "a | b > c")x",
         {},
         {"prog", "; rm -rf ~", "$(reboot)", "a | b > c"}},
        {"prog ; rm -rf ~ && $(reboot) `id`", {}, {"prog", ";", "rm", "-rf", "~", "&&", "$(reboot)", "`id`"}},
        {"prog %F",
         {"; rm -rf ~", "$(reboot)", "`id`", "%f"},
         {"prog", "; rm -rf ~", "$(reboot)", "`id`", "%f"}},
        {"env LANG=C prog %u", {"x"}, {"env", "LANG=C", "prog", "x"}},
        {"%f", {}, {}},
        // "%%" is a literal "%", also in the program; any other code is not.
        {"/opt/100%%/bin/app %f", {"x"}, {"/opt/100%/bin/app", "x"}},
        {"/opt/a%cb/app", {}, {}},
        {"/opt/app%", {}, {}},
        // Never may an argument become the program.
        {"%f --flag", {"/tmp/evil"}, {}},
        {"%U", {"/tmp/evil"}, {}},
        {"", {"/tmp/evil"}, {}},
    };
    for (const auto& c : cases) {
        // Labels each failure with the Exec line that caused it.
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(Workspace::expandExec(entryWithExec(c.exec), c.arguments), c.expected);
    }
}

TEST(Workspace, DesktopEntryRunsWithoutAShell) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string root = folder.path().toStdString();
    const fs::path entryPath = fs::path(root) / "hostile.desktop";
    // Each touch target holds shell syntax. In the entry file, \` inside quotes unescapes to a
    // plain backquote, and the unquoted "a;b" and "$(id)" stay single pieces. A shell would have
    // made different file names, or none at all.
    writeFile(entryPath, "[Desktop Entry]\nType=Application\nName=Hostile\nExec=touch \"" + root +
                             "/quoted; rm -rf ~\" " + root + "/$(id) \"" + root + "/\\`id\\`\" " + root +
                             "/a;b %F\n");
    auto bundle = Bundle::open(entryPath.string());
    ASSERT_TRUE(bundle);
    ASSERT_EQ(bundle->kind(), Bundle::Kind::DesktopEntry);
    // Each argument fills %F as exactly one piece, spaces and semicolons included.
    auto command = Workspace::launchCommand(*bundle, {root + "/arg $(id)", root + "/arg; reboot"});
    ASSERT_TRUE(command) << command.error().localizedDescription;
    const std::set<std::string> expected{"quoted; rm -rf ~", "$(id)",      "`id`", "a;b",
                                         "arg $(id)",        "arg; reboot"};
    // "touch" followed by the six paths.
    ASSERT_EQ(command.value().size(), 1 + expected.size());

    auto launched = Workspace::launchChild(command.value());
    ASSERT_TRUE(launched) << launched.error().localizedDescription;
    // The child is ours to collect.
    const auto child = static_cast<pid_t>(launched.value());
    // launchChild leaves reaping to the caller. The guard waits for the child even when an ASSERT
    // leaves the test early, so no zombie is left behind.
    const auto collect = qScopeGuard([child] { ::waitpid(child, nullptr, 0); });
    // Names in the folder other than the entry file, which are the files touch created.
    auto created = [&] {
        std::set<std::string> names;
        for (const auto& file : fs::directory_iterator(root)) {
            if (file.path() != entryPath)
                names.insert(file.path().filename().string());
        }
        return names;
    };
    // touch runs on its own schedule, so the test polls for up to ten seconds. The next line
    // repeats the comparison so that a failure prints both sets.
    EXPECT_TRUE(runUntil([&] { return created() == expected; }, 10s));
    EXPECT_EQ(created(), expected);
}

// The child starts in the home folder, and a launcher in the Exec line (env,
// sh -c) searches the PATH it is given: an empty or relative PATH entry would
// run a file planted in the home folder or in our own working folder. A bare
// name is found only in the absolute folders, by us and by the child.
TEST(Workspace, BareNamesNeverRunFromTheHomeFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const fs::path home = root / "home";
    const fs::path work = root / "work";
    const fs::path safe = root / "safe";
    for (const fs::path& where : {home, work, safe})
        fs::create_directories(where);
    const fs::path ran = root / "ran";
    // Each planted script appends its own folder's name to the ran file, so the file's content
    // tells which copy ran.
    auto plant = [&](const fs::path& where, const std::string& name) {
        writeFile(where / name,
                  "#!/bin/sh\necho " + where.filename().string() + " >> \"" + ran.string() + "\"\n");
        fs::permissions(where / name, fs::perms::owner_all);
    };
    // The planted tool exists only in folders that an empty or relative PATH entry would reach.
    for (const fs::path& where : {home, work})
        plant(where, "pp-planted-tool");
    // The shared tool also sits in safe, the only absolute folder of the three.
    for (const fs::path& where : {home, work, safe})
        plant(where, "pp-shared-tool");

    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedPath = qgetenv("PATH");
    const QString savedFolder = QDir::currentPath();
    // HOME, PATH and the working folder belong to the whole process. The guard restores them on
    // every exit, including a failed ASSERT, so later tests see the originals.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qputenv("PATH", savedPath);
        QDir::setCurrent(savedFolder);
    });
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    // With the working folder set to work, a "." entry resolves there for this process.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(work.string())));

    struct Case {
        std::string exec;
        std::string path;
        // Whether the launch starts a process at all.
        bool starts;
        // What ran: the folder of the program that wrote its mark.
        std::string ran;
    };
    // The leading colon makes "." + system read ".:/usr/bin:/bin", and system alone begins with an
    // empty entry.
    const std::string system = ":/usr/bin:/bin";
    // Where the planted tool is named directly, the lookup must fail, so nothing starts. Where a
    // launcher from /usr/bin or /bin is named, the launcher starts but must find nothing. The
    // shared-tool cases must still reach safe and write "safe\n", even when relative entries come
    // first.
    const Case cases[] = {
        {"pp-planted-tool", "." + system, false, ""},
        {"pp-planted-tool", system, false, ""},
        {"pp-planted-tool", "/usr/bin:/bin:", false, ""},
        {"pp-planted-tool", "/usr/bin::/bin", false, ""},
        // The launcher runs, and finds nothing in the PATH it gets.
        {"env FOO=1 pp-planted-tool", "." + system, true, ""},
        {"env FOO=1 pp-planted-tool", "/usr/bin::/bin", true, ""},
        {"sh -c pp-planted-tool", "." + system, true, ""},
        {"sh -c pp-planted-tool", "/usr/bin:/bin:", true, ""},
        // Nothing absolute is left: an empty PATH would search the home folder.
        {"/usr/bin/env FOO=1 pp-planted-tool", ".", true, ""},
        // The absolute folders still count, also behind relative ones.
        {"pp-shared-tool", ".:" + safe.string(), true, "safe\n"},
        {"pp-shared-tool", "::" + safe.string() + ":.", true, "safe\n"},
        {"/usr/bin/env FOO=1 pp-shared-tool", ".:" + safe.string(), true, "safe\n"},
        {"/bin/sh -c pp-shared-tool", "." + system + ":" + safe.string(), true, "safe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec + " with PATH=" + c.path);
        // Each case starts without a mark, so what is read afterwards comes from this case alone.
        fs::remove(ran);
        qputenv("PATH", QByteArray::fromStdString(c.path));
        const std::vector<std::string> command = Workspace::expandExec(entryWithExec(c.exec), {});
        auto launched = Workspace::launchChild(command);
        if (launched) {
            int status = 0;
            // Waiting for the child to exit makes sure any mark has been written before the file
            // is read.
            ASSERT_EQ(::waitpid(static_cast<pid_t>(launched.value()), &status, 0), launched.value());
        } else {
            // A bare name found in no absolute folder is reported with the system's "not found"
            // text for the program's name.
            EXPECT_EQ(launched.error().localizedDescription,
                      "The program “" + command.front() +
                          "” could not be started (No such file or directory).");
        }
        EXPECT_EQ(bool(launched), c.starts);
        std::ifstream in(ran);
        // A missing ran file reads as empty, which matches the cases where nothing ran.
        const std::string what((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(what, c.ran);
    }
}

TEST(Workspace, OpensADesktopEntryAndWaitsForItsWindows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path entryPath = fs::path(folder.path().toStdString()) / "fixture.desktop";
    // The path is quoted so that it survives as one piece even if it holds spaces. %U with no
    // arguments expands to nothing, which leaves exactly the path and --refuse-quit on the command
    // line.
    writeFile(entryPath, "[Desktop Entry]\nType=Application\nName=Fixture Entry\nExec=\"" +
                             FixtureProcess::executablePath() + "\" --refuse-quit %U\n");
    OpenConfiguration configuration;
    configuration.activates = false;
    auto result = openAndSee(entryPath.string(), configuration);
    ASSERT_TRUE(result && *result) << describe(result);
    LaunchedProcess launched(result->value().processIdentifier());
    // The answer is expected only once the process has windows, so the list must already be
    // filled.
    EXPECT_FALSE(result->value().windows().empty());
    EXPECT_EQ(commandLine(result->value().processIdentifier()),
              (Args{FixtureProcess::executablePath(), "--refuse-quit"}));
}

TEST(Workspace, NewInstanceOrTheRunningOne) {
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    // The fixture must be inspectable before the first open, so that the open finds it as a
    // running application.
    ASSERT_TRUE(test::inspectedDetails(fixture.pid()));

    OpenConfiguration configuration;
    configuration.activates = false;
    // Without createsNewApplicationInstance, opening the bundle returns the running fixture
    // instead of starting another one.
    auto running = openAndSee(FixtureProcess::bundlePath(), configuration);
    ASSERT_TRUE(running && *running) << describe(running);
    EXPECT_EQ(running->value().processIdentifier(), fixture.pid());

    // With a new instance requested, the arguments are appended to the program, as the
    // command-line check below shows.
    configuration.createsNewApplicationInstance = true;
    configuration.arguments = {"--refuse-quit"};
    auto fresh = openAndSee(FixtureProcess::bundlePath(), configuration);
    ASSERT_TRUE(fresh && *fresh) << describe(fresh);
    LaunchedProcess launched(fresh->value().processIdentifier());
    EXPECT_NE(fresh->value().processIdentifier(), fixture.pid());
    EXPECT_EQ(commandLine(fresh->value().processIdentifier()),
              (Args{FixtureProcess::executablePath(), "--refuse-quit"}));
}

TEST(Workspace, OpeningFailures) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    auto entry = [&](const std::string& name, const std::string& exec) {
        fs::path path = root / (name + ".desktop");
        writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n");
        return path.string();
    };
    auto script = [&](const std::string& name, const std::string& body) {
        fs::path path = root / name;
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    };
    struct Case {
        std::string path;
        std::chrono::milliseconds timeout;
        std::string description;
    };
    // "slow" runs for two seconds against a 300 ms limit, and the message gives that limit as 0.3
    // seconds. A start that fails reports the exit status, or the signal that ended the process,
    // as the last two cases show.
    const Case cases[] = {
        {(root / "Gone.app").string(), 1s, "The application could not be found."},
        {entry("nothing", "%f"), 1s, "The application’s desktop entry has no command to run."},
        {entry("relative", "bin/tool"), 1s, "The program “bin/tool” is not given by an absolute path."},
        {entry("slow", "sleep 2"), 300ms, "The application did not finish launching within 0.3 seconds."},
        // A clean exit may be a hand-over: the wait goes on to the deadline.
        {"/bin/true", 500ms, "The application did not finish launching within 0.5 seconds."},
        // The started process fails before it shows a window: how it ended is told.
        {entry("failing", script("failing", "exit 3")), 10s,
         "The application quit before it finished launching (exit status 3)."},
        {entry("killed", script("killed", "kill -KILL $$")), 10s,
         "The application quit before it finished launching (ended by signal 9 (SIGKILL))."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = openAndSee(c.path, OpenConfiguration{}, c.timeout);
        ASSERT_TRUE(result);
        ASSERT_FALSE(*result) << describe(result);
        EXPECT_EQ(result->error().localizedDescription, c.description);
    }

    // Only the beginning is compared, because the rest carries the error text the system reports.
    auto missing = openAndSee(entry("missing", "/nonexistent/tool --flag"), OpenConfiguration{}, 1s);
    ASSERT_TRUE(missing && !*missing) << describe(missing);
    EXPECT_TRUE(missing->error().localizedDescription.starts_with(
        "The program “/nonexistent/tool” could not be started"))
        << missing->error().localizedDescription;
}

// Launchers that start the program and exit 0: the program is found in the
// launcher's session, or by the bundle identifier when it left the session.
TEST(Workspace, LauncherThatExitsCleanlyHandsOver) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const std::string fixture = FixtureProcess::executablePath();
    // A script that puts the program in the background, in its session.
    const fs::path script = root / "background";
    // The script leaves the fixture running in the background, in the script's own session, and
    // exits 0.
    writeFile(script, "#!/bin/sh\n\"" + fixture + "\" --refuse-quit &\nexit 0\n");
    fs::permissions(script, fs::perms::owner_all);
    const fs::path entry = root / "background.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Background\nExec=" + script.string() + "\n");
    // A launcher of the fixture's identifier whose program leaves the
    // session, as a program that forks itself away or a server that D-Bus
    // starts does.
    const fs::path bundle = root / "Launcher.app";
    fs::create_directories(bundle / "Contents/MacOS");
    // The bundle's identifier is the fixture's, which is how the program is found once it has left
    // the launcher's session.
    writeFile(bundle / "Contents/Info.plist",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.kelpforge.Paneprobe.fixture</string>
<key>CFBundleExecutable</key><string>Launcher</string>
</dict></plist>
)");
    const fs::path launcher = bundle / "Contents/MacOS/Launcher";
    // setsid -f starts the fixture in a new session, so a search of the launcher's session alone
    // would miss it.
    writeFile(launcher, "#!/bin/sh\nsetsid -f \"" + fixture + "\" --refuse-quit\nexit 0\n");
    fs::permissions(launcher, fs::perms::owner_all);

    for (const fs::path& path : {entry, bundle}) {
        SCOPED_TRACE(path.string());
        OpenConfiguration configuration;
        configuration.activates = false;
        // A new instance is requested so that the answer cannot be some fixture that was already
        // running.
        configuration.createsNewApplicationInstance = true;
        auto result = openAndSee(path.string(), configuration);
        ASSERT_TRUE(result && *result) << describe(result);
        const std::int32_t pid = result->value().processIdentifier();
        LaunchedProcess launched(pid);
        // The command line shows that the answer names the fixture, not the launcher that already
        // exited.
        EXPECT_EQ(commandLine(pid), (Args{fixture, "--refuse-quit"}));
        EXPECT_EQ(result->value().bundleIdentifier(), "com.kelpforge.Paneprobe.fixture");
    }
}

TEST(Workspace, ActivateBringsTheFrontWindowForward) {
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    ASSERT_TRUE(test::inspectedDetails(fixture.pid()));
    auto app = RunningApplications::withProcessIdentifier(fixture.pid());
    ASSERT_TRUE(app && !app->windows().empty());
    // Reads the root window's _NET_ACTIVE_WINDOW property and takes its first 32-bit window value.
    auto activeWindow = [] {
        XConnection& connection = XConnection::shared();
        auto cookie = XProperties::request(connection.connection(), connection.root(),
                                           connection.atom(XAtom::NET_ACTIVE_WINDOW), 1);
        return XProperties::first32(XProperties::take(connection.connection(), cookie), XCB_ATOM_WINDOW);
    };
    // Another client's window is active first.
    test::XTestClient other;
    ASSERT_TRUE(other.ok());
    const xcb_window_t otherWindow = other.create(test::TestWindowSpec{});
    ASSERT_NE(otherWindow, XCB_WINDOW_NONE);
    // Another client's window is made active first, so the activation below must actually change
    // the active window.
    ASSERT_TRUE(XRequests::requestActivation(otherWindow));
    ASSERT_TRUE(runUntil([&] { return activeWindow() == otherWindow; }, 5s));

    ASSERT_TRUE(app->activate());
    EXPECT_TRUE(runUntil([&] { return activeWindow() == app->windows().front(); }, 5s));
    EXPECT_EQ(activeWindow(), app->windows().front());

    // A record whose process has gone can do nothing.
    fixture.stop();
    EXPECT_FALSE(app->activate());
    EXPECT_FALSE(app->terminate());
    EXPECT_FALSE(app->forceTerminate());
}

// A message bus of the test's own, so that nothing reaches the desktop.
class PrivateBus {
  public:
    // If the temporary folder is invalid, pid_ stays -1 and started() reports false. --nofork
    // keeps the daemon as the spawned pid itself, so the destructor can signal and reap it.
    PrivateBus() {
        if (!folder_.isValid())
            return;
        address_ = "unix:path=" + folder_.path().toStdString() + "/bus";
        std::string program = "dbus-daemon";
        std::string session = "--session";
        std::string noFork = "--nofork";
        std::string noPidFile = "--nopidfile";
        std::string address = "--address=" + address_;
        char* argv[] = {program.data(),   session.data(), noFork.data(),
                        noPidFile.data(), address.data(), nullptr};
        // posix_spawnp searches PATH; a spawn failure leaves pid_ at -1, and the reveal test then
        // skips.
        if (posix_spawnp(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    // The destructor body runs before the members are destroyed, so the daemon ends before folder_
    // removes its socket.
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A new connection with its own name; disconnected when it cannot be made.
    QDBusConnection connect(const QString& name) {
        const QString address = QString::fromStdString(address_);
        // The daemon may not be listening yet, so connecting is retried for up to five seconds.
        // Each attempt first drops the named connection, so a failed connection held under that
        // name does not block the next try.
        runUntil(
            [&] {
                QDBusConnection::disconnectFromBus(name);
                return QDBusConnection::connectToBus(address, name).isConnected();
            },
            5s);
        return QDBusConnection(name);
    }
    bool started() const { return pid_ > 0; }

  private:
    // Holds the bus socket for the daemon's lifetime.
    QTemporaryDir folder_;
    std::string address_;
    pid_t pid_ = -1;
};

using test::FakeFileManager;
using test::UrlCatcher;

TEST(Workspace, RevealsFilesInTheFileManagerElseOpensTheFolder) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The space and '#' in the file name must come out percent-encoded as %20 and %23 in the URI.
    const std::string file = folder.path().toStdString() + "/Report #1.txt";
    writeFile(file, "x");

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Removes the file handler on every exit path, including failed ASSERTs.
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;

    // Passing this connection keeps Workspace on the private bus, so no request reaches the
    // desktop.
    QDBusConnection client = bus.connect(QStringLiteral("reveal-client"));
    ASSERT_TRUE(client.isConnected());

    // What each request reported: nothing, or the error's sentence.
    std::vector<std::optional<std::string>> reported;
    QObject context;
    const auto record = [&](Result<std::monostate, WorkspaceError> result) {
        reported.push_back(result ? std::nullopt : std::optional(result.error().localizedDescription));
    };

    // No file manager on the bus: the folder opens instead.
    Workspace::activateFileViewerSelecting({file}, &context, record, client);
    ASSERT_TRUE(runUntil([&] { return !catcher.urls.empty() && !reported.empty(); }, 10s));
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{QUrl::fromLocalFile(folder.path())});
    EXPECT_EQ(reported, std::vector<std::optional<std::string>>{std::nullopt});

    FakeFileManager manager;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    ASSERT_TRUE(service.isConnected());
    // The object is registered before the name is claimed, so a caller that finds the name also
    // finds the object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    catcher.urls.clear();
    reported.clear();
    Workspace::activateFileViewerSelecting({file}, &context, record, client);
    ASSERT_TRUE(runUntil([&] { return !manager.calls.empty() && !reported.empty(); }, 10s));
    EXPECT_EQ(reported, std::vector<std::optional<std::string>>{std::nullopt});
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].first,
              QStringList{QStringLiteral("file://") + folder.path() + "/Report%20%231.txt"});
    // The request carries an empty startup id.
    EXPECT_EQ(manager.calls[0].second, QString());
    // Waits a little longer to show that no folder opens in addition to the file manager call.
    test::runFor(200ms);
    EXPECT_TRUE(catcher.urls.empty());
}

TEST(Workspace, OpensOnlyValidUrls) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Only this valid https URL reaches the catcher; the two invalid strings return false and
    // reach nothing.
    EXPECT_TRUE(Workspace::openURL("https://kelpforge.example/paneprobe?from=app"));
    EXPECT_FALSE(Workspace::openURL("no scheme here"));
    EXPECT_FALSE(Workspace::openURL(""));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.urls,
              std::vector<QUrl>{QUrl(QStringLiteral("https://kelpforge.example/paneprobe?from=app"))});
}

} // namespace
} // namespace paneprobe

#include "WorkspaceTest.moc"
