// Which program a process is, and what Restart opens: a desktop entry is the
// process's only when it runs the process's executable. A class that another
// client writes on the window (over TCP, as another user's client would) only
// chooses among those.
#include "tests/support/gui/DetailSupport.h"

#include "platform/process/ProcFs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SessionWindows.h"
#include "tests/support/XTestClient.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = RestartCoordinator::Phase::Kind;
using test::alive;
using test::listedWindowsOf;
using test::loaded;
using test::makeModel;
using test::runUntil;

// The display over TCP: "localhost:<n>" for ":<n>".
std::string tcpDisplay() {
    const char* unixDisplay = std::getenv("DISPLAY");
    const std::string display = unixDisplay ? unixDisplay : "";
    const auto colon = display.find(':');
    return colon == std::string::npos ? std::string() : "localhost" + display.substr(colon);
}

// Application folders of the test's own, in XDG_DATA_HOME.
class Entries {
  public:
    Entries() {
        QDir(folder_.path()).mkpath("applications");
        environment_.set("XDG_DATA_HOME", folder_.path().toStdString());
    }
    bool ok() const { return folder_.isValid(); }
    void add(const std::string& id, const std::string& body) {
        std::ofstream(folder_.filePath(QString::fromStdString("applications/" + id)).toStdString())
            << "[Desktop Entry]\nType=Application\n"
            << body;
    }
    std::string path(const std::string& id) const {
        return folder_.filePath(QString::fromStdString("applications/" + id)).toStdString();
    }

  private:
    QTemporaryDir folder_;
    test::ScopedEnvironment environment_;
};

const std::string kXTermEntry = "debian-xterm.desktop";

// An entry for xterm; `command` is what it runs (a shell when empty).
void addXTermEntry(Entries& entries, const std::string& command = {}) {
    entries.add(kXTermEntry, "Name=Paneprobe XTerm\nExec=xterm" + (command.empty() ? "" : " -e " + command) +
                                 "\nStartupWMClass=XTerm\n");
}

// The one listed window of a process, once the window manager shows it.
std::optional<WindowInfo> windowOf(pid_t pid) {
    std::optional<WindowInfo> found;
    runUntil(
        [&] {
            const auto windows = listedWindowsOf(pid);
            const auto shown = std::find_if(windows.begin(), windows.end(), [](const WindowInfo& w) {
                return w.isOnScreen && w.bounds.size.width > 1;
            });
            found = shown == windows.end() ? std::nullopt : std::make_optional(*shown);
            return found.has_value();
        },
        10s);
    return found;
}

// Restarts the model's process and gives the new one's pid (0 when the
// restart did not finish).
std::int32_t restarted(WindowDetailModel& model) {
    model.beginRestart();
    if (!model.restart())
        return 0;
    runUntil(
        [&] {
            const auto kind = model.restart()->phase().kind();
            return kind == Kind::finished || kind == Kind::failed || kind == Kind::quitTimedOut;
        },
        40s);
    const auto& phase = model.restart()->phase();
    EXPECT_EQ(phase.kind(), Kind::finished) << phase.message();
    return phase.kind() == Kind::finished ? phase.newPID() : 0;
}

// Another client writes WM_CLASS "XTerm" on the user's xclock while an entry
// for xterm names that class. The xclock keeps its own facts: with no entry
// of its own it has nothing to restart from; with one, Restart opens an
// xclock again. Nothing opens an xterm.
TEST(ProcessProgram, ClassWrittenByAnotherClientLendsNoProgram) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    for (const bool clockEntry : {false, true}) {
        SCOPED_TRACE(clockEntry ? "with an entry for xclock" : "without an entry for xclock");
        Entries entries;
        ASSERT_TRUE(entries.ok());
        addXTermEntry(entries);
        if (clockEntry)
            entries.add("paneprobe-clock.desktop",
                        "Name=Paneprobe Clock\nExec=xclock\nStartupWMClass=XClock\n");
        test::ChildProcess xclock("/usr/bin/xclock", {});
        ASSERT_GT(xclock.pid(), 0);
        const auto before = windowOf(xclock.pid());
        ASSERT_TRUE(before);
        const auto detailsBefore = ProcessMetadataService::details(xclock.pid(), before->ownerName);
        ASSERT_TRUE(detailsBefore);
        EXPECT_EQ(detailsBefore->name, clockEntry ? "Paneprobe Clock" : "XClock");

        const std::string display = tcpDisplay();
        test::XTestClient other(display.c_str());
        ASSERT_TRUE(other.ok()) << "no TCP connection to " << display;
        const std::string xtermClass("xterm\0XTerm\0", 12);
        other.setProperty(before->id, "WM_CLASS", "STRING", 8, xtermClass.data(),
                          std::uint32_t(xtermClass.size()));
        other.sync();
        ASSERT_NE(test::commandOutput("xprop -id " + std::to_string(before->id) + " WM_CLASS")
                      .find("\"xterm\", \"XTerm\""),
                  std::string::npos);

        // Its own name: its entry's, else the process's (the class that
        // spelt it "XClock" is gone).
        const std::string ownName = clockEntry ? "Paneprobe Clock" : ProcFs::name(xclock.pid()).value_or("");
        EXPECT_EQ(ownName, clockEntry ? "Paneprobe Clock" : "xclock");
        const auto listed = windowOf(xclock.pid());
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->ownerName, ownName);
        auto model = makeModel(*listed);
        ASSERT_TRUE(loaded(*model));
        ASSERT_TRUE(model->process());
        const ProcessDetails& process = *model->process();
        EXPECT_EQ(model->appName(), ownName);
        EXPECT_EQ(process.bundleIdentifier, detailsBefore->bundleIdentifier);
        // What Restart opens, and whether it is offered at all.
        EXPECT_EQ(process.bundlePath, detailsBefore->bundlePath);
        if (!clockEntry) {
            EXPECT_EQ(process.bundlePath, std::nullopt);
            continue;
        }
        EXPECT_EQ(process.bundlePath, entries.path("paneprobe-clock.desktop"));
        test::LaunchedProcess relaunched(restarted(*model));
        ASSERT_TRUE(runUntil([&] { return !alive(xclock.pid()); }, 10s));
        ASSERT_TRUE(alive(relaunched.pid()));
        EXPECT_EQ(ProcFs::executablePath(relaunched.pid()), fs::canonical("/usr/bin/xclock").string());
    }
}

// An xterm whose own entry runs it: Restart quits it and opens an xterm
// again, from that entry. It runs sleep, which ends at once when the xterm
// hangs up on it, so the quit does not wait on a shell.
TEST(ProcessProgram, XTermRestartsThroughItsOwnEntry) {
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    Entries entries;
    ASSERT_TRUE(entries.ok());
    addXTermEntry(entries, "sleep 600");
    test::ChildProcess xterm("/usr/bin/xterm", {"-e", "sleep", "600"});
    ASSERT_GT(xterm.pid(), 0);
    const auto listed = windowOf(xterm.pid());
    ASSERT_TRUE(listed);
    auto model = makeModel(*listed);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->process());
    EXPECT_EQ(model->appName(), "Paneprobe XTerm");
    EXPECT_EQ(model->process()->bundleIdentifier, kXTermEntry);
    EXPECT_EQ(model->process()->bundlePath, entries.path(kXTermEntry));

    test::LaunchedProcess relaunched(restarted(*model));
    ASSERT_TRUE(runUntil([&] { return !alive(xterm.pid()); }, 10s));
    ASSERT_TRUE(alive(relaunched.pid()));
    EXPECT_EQ(ProcFs::executablePath(relaunched.pid()), fs::canonical("/usr/bin/xterm").string());
}

} // namespace
} // namespace paneprobe
