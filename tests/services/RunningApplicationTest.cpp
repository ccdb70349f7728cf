/*
 * Checks the record that RunningApplications builds for a live process against a real X server.
 * Each test starts a child running /bin/sleep, or a copy of it, whose X connection owns the test
 * windows. It writes desktop entries, icons or an application bundle under a temporary directory
 * that the XDG data variables point to, then looks the child up by pid. SetUp must run before the
 * writing helpers, since they build paths from root. Several tests also ask
 * ProcessMetadataService, LibProc, ProcessManagementService and OwnerDirectory about the same pid,
 * so they must agree with the record on its identity.
 */
#include "platform/applications/RunningApplication.h"
#include "app/services/LibProc.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "core/ProcessIdentity.h"
#include "platform/process/ExecutableArchitecture.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::TestWindowSpec;
using test::XTestClient;

// Picks the architecture constant the record should report for a binary built for this machine.
// Builds for aarch64 expect arm64, and every other target expects x86_64.
std::int32_t hostCode() {
#if defined(__aarch64__)
    return ExecutableArchitecture::arm64;
#else
    return ExecutableArchitecture::x86_64;
#endif
}

// Windows claimed for child processes, and desktop entries in private
// application folders.
class RunningApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before its body, so no test runs without a temporary
        // directory and a working X connection.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(client.ok());
        root = dir.path().toStdString();
        // Under the XDG base directory rules, entries are searched in XDG_DATA_HOME/applications,
        // where writeEntry writes. Replacing XDG_DATA_DIRS with the empty root/system keeps the
        // host's installed entries from matching the test windows.
        environment.set("XDG_DATA_HOME", root + "/home");
        environment.set("XDG_DATA_DIRS", root + "/system");
    }
    // Restores the variables changed in SetUp, so the next test starts from the real environment.
    void TearDown() override { environment.restore(); }

    // A window of the owner's client: the server names the owner's pid.
    static xcb_window_t showWindow(XTestClient& owner, const std::string& windowClass,
                                   std::vector<std::string> types = {},
                                   std::vector<std::string> states = {}) {
        // Only the class is set by the caller. The instance and title are derived from it, so
        // "PpViewer" gives "instance-of-PpViewer" and "Window of PpViewer".
        TestWindowSpec spec;
        spec.className = windowClass;
        spec.instanceName = "instance-of-" + windowClass;
        spec.netWmName = "Window of " + windowClass;
        spec.types = std::move(types);
        spec.states = std::move(states);
        return owner.create(spec);
    }

    // Writes the entry as root/home/applications/id and creates any missing folders. The two
    // header lines are always prepended, so body holds only the keys. The ofstream is a temporary,
    // so the file is flushed and closed at the end of the statement, before any lookup reads it.
    void writeEntry(const std::string& id, const std::string& body) {
        fs::path file = fs::path(root) / "home/applications" / id;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
    }

    // Saves a 16x16 solid red PNG at root/relative and returns its absolute path, either for an
    // Icon= key or for a file that must sit at a fixed place in a bundle. EXPECT is used because
    // ASSERT cannot return from a function that returns a value.
    std::string writeIcon(const std::string& relative) {
        fs::path file = fs::path(root) / relative;
        fs::create_directories(file.parent_path());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return file.string();
    }

    // Members are destroyed in reverse order: the environment is restored first, then the X client
    // is closed, and the temporary directory is removed last.
    QTemporaryDir dir;
    std::string root;
    XTestClient client;
    test::ScopedEnvironment environment;
};

TEST_F(RunningApplicationTest, FromADesktopEntry) {
    std::string icon = writeIcon("icons/viewer.png");
    // The entry links to the window through StartupWMClass=PpViewer, the class shown below, and
    // its Icon key holds the absolute path of the PNG just written.
    writeEntry("pp-viewer.desktop",
               "Name=Pp Viewer\nExec=sleep %F\nStartupWMClass=PpViewer\nIcon=" + icon + "\n");
    // The X connection belongs to a child running /bin/sleep, so the server names the child's pid
    // as the windows' owner, not the test's.
    XTestClient child(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(child.ok());
    xcb_window_t window = showWindow(child, "PpViewer");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    auto app = RunningApplications::withProcessIdentifier(child.ownerPid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->processIdentifier(), child.ownerPid());
    EXPECT_EQ(app->localizedName(), "Pp Viewer");
    EXPECT_EQ(app->bundleIdentifier(), "pp-viewer.desktop");
    EXPECT_EQ(app->bundleURL(), root + "/home/applications/pp-viewer.desktop");
    // /bin/sleep may be reached through a symlink, so the expected path is the canonical one the
    // record reports.
    EXPECT_EQ(app->executableURL(), fs::canonical("/bin/sleep").string());
    EXPECT_EQ(app->activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(app->executableArchitecture(), hostCode());
    EXPECT_EQ(app->windows(), std::vector<std::uint32_t>{window});
    ASSERT_TRUE(app->launchDate());
    // The start time must equal LibProc's for the same pid. Identity checks compare this value to
    // tell a reused pid from the original process.
    EXPECT_EQ(app->startMicros(), LibProc::bsdInfo(child.ownerPid())->startMicros);
    EXPECT_FALSE(app->icon().isNull());
    EXPECT_FALSE(app->isTerminated());

    auto all = RunningApplications::all();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const RunningApplication& a) {
        return a.processIdentifier() == child.ownerPid();
    }));

    // Exited but not yet collected: a zombie has ended too.
    kill(child.ownerPid(), SIGKILL);
    // SIGKILL has already been sent. waitid with WNOWAIT blocks until the child has exited but
    // does not reap it, so the pid still exists as a zombie and isTerminated must already report
    // true.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child.ownerPid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(app->isTerminated());
    // Reaps the child. Once the pid is gone, isTerminated must still report true.
    child.ownerExit();
    EXPECT_TRUE(app->isTerminated());
}

// One process with windows of two classes, each with a desktop entry of its
// own (an office program's text and spreadsheet windows): the record is named
// by the front-most one, and the identity recorded at inspection still holds
// after the windows change places.
TEST_F(RunningApplicationTest, IdentityHoldsWhicheverOfItsWindowsIsInFront) {
    if (getuid() == 0)
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    // Two entries for one process, each matching one of its two window classes, so the front-most
    // window decides the name.
    writeEntry("pp-writer.desktop", "Name=Pp Writer\nExec=sleep %F\nStartupWMClass=PpWriter\n");
    writeEntry("pp-calc.desktop", "Name=Pp Calc\nExec=sleep %F\nStartupWMClass=PpCalc\n");
    XTestClient child(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(child.ok());
    const xcb_window_t writer = showWindow(child, "PpWriter");
    const xcb_window_t calc = showWindow(child, "PpCalc");
    ASSERT_NE(writer, XCB_WINDOW_NONE);
    ASSERT_NE(calc, XCB_WINDOW_NONE);
    const std::int32_t pid = child.ownerPid();

    // With PpWriter raised, the details read next name pp-writer.desktop, which becomes part of
    // the recorded identity.
    ASSERT_TRUE(child.raise(writer));
    const auto details = ProcessMetadataService::details(pid, std::nullopt);
    ASSERT_TRUE(details);
    ASSERT_EQ(details->bundleIdentifier, "pp-writer.desktop");
    // The identity alone: the owner here (sleep) holds no connection of its
    // own, which the process actions would refuse.
    const ProcessIdentity recorded{pid, details->startMicros, details->executablePath,
                                   details->bundleIdentifier};
    // LibProc::identity takes the recorded identifier as the one to verify. It counts as the same
    // process while any of its windows still gives that identifier.
    EXPECT_EQ(IdentityValidator::check(recorded, LibProc::identity(pid, details->bundleIdentifier)),
              IdentityCheck::same());

    // Raising the other window changes the front-most class, so a fresh record now names
    // pp-calc.desktop.
    ASSERT_TRUE(child.raise(calc));
    auto app = RunningApplications::withProcessIdentifier(pid);
    ASSERT_TRUE(app);
    ASSERT_EQ(app->bundleIdentifier(), "pp-calc.desktop");
    // Even though the front-most window now names pp-calc.desktop, the identity recorded with
    // pp-writer.desktop still passes, because a window of the process still gives it.
    EXPECT_EQ(IdentityValidator::check(recorded, LibProc::identity(pid, details->bundleIdentifier)),
              IdentityCheck::same());
    // An identifier that none of its windows gives is still another application's.
    EXPECT_EQ(LibProc::identity(pid, "pp-other.desktop")->bundleIdentifier, "pp-calc.desktop");
    // A copy of the details carrying an identifier that no window gives. validate re-reads the
    // live process and refuses with the different-bundle message.
    ProcessDetails other = *details;
    other.bundleIdentifier = "pp-other.desktop";
    EXPECT_EQ(ProcessManagementService::validate(other).error().message,
              "The process ID now belongs to a different process (different bundle identifier). Inspect the "
              "window again.");
}

TEST_F(RunningApplicationTest, ActivationPolicyFollowsTheWindows) {
    XTestClient child(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(child.ok());
    struct Case {
        const char* label;
        std::vector<std::string> types;
        std::vector<std::string> states;
        ActivationPolicy expected;
    };
    // Normal windows and dialogs give regular. A utility window, or a normal window with the
    // skip-taskbar state, gives accessory.
    const Case cases[] = {
        {"normal window", {}, {}, ActivationPolicy::regular},
        {"dialog", {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}, ActivationPolicy::regular},
        {"utility window", {"_NET_WM_WINDOW_TYPE_UTILITY"}, {}, ActivationPolicy::accessory},
        {"normal window kept off the taskbar",
         {},
         {"_NET_WM_STATE_SKIP_TASKBAR"},
         ActivationPolicy::accessory},
    };
    // Each case shows one window, checks it and destroys it. The sync makes the server process the
    // destruction before the next case's lookup, so each lookup sees only its own window.
    for (const auto& c : cases) {
        xcb_window_t window = showWindow(child, "PolicyCase", c.types, c.states);
        ASSERT_NE(window, XCB_WINDOW_NONE) << c.label;
        auto app = RunningApplications::withProcessIdentifier(child.ownerPid());
        ASSERT_TRUE(app) << c.label;
        EXPECT_EQ(app->activationPolicy(), c.expected) << c.label;
        child.destroy(window);
        child.sync();
    }
    // With every window destroyed, the pid yields no record at all.
    EXPECT_FALSE(RunningApplications::withProcessIdentifier(child.ownerPid()));
}

TEST_F(RunningApplicationTest, FromTheWindowAlone) {
    XTestClient child(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(child.ok());
    // The class spells the process's own name (sleep): it names the record.
    xcb_window_t window = showWindow(child, "Sleep");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    auto app = RunningApplications::withProcessIdentifier(child.ownerPid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->localizedName(), "Sleep");
    // No entry or bundle matches, so the record has a name from the window class but no identifier
    // or URL.
    EXPECT_EQ(app->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(app->bundleURL(), std::nullopt);

    // _NET_WM_ICON: width, height, then ARGB pixels. (A window manager may
    // have put a default icon there before.)
    const std::uint32_t icon[] = {2, 2, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Six values: width 2, height 2, then four pixels in row order. The sync puts the property on
    // the server before icon() reads it, even though app was looked up before the property was
    // set.
    child.setProperty(window, "_NET_WM_ICON", "CARDINAL", 32, icon, 6);
    child.sync();
    QImage shown = app->icon().pixmap(2, 2).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shown.isNull());
    // Pixel (0,0) is the first value, 0xFFFF0000, and pixel (1,1) is the fourth, 0xFFFFFFFF, which
    // confirms row-major order.
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(1, 1), 0xFFFFFFFFu);

    // An entry that runs the same executable names it next time.
    writeEntry("sleeper.desktop",
               "Name=Sleeper Entry\nExec=" + fs::canonical("/bin/sleep").string() + " 60\n");
    // A new lookup is needed because the entry is written after app was made. It matches because
    // Exec names the same canonical executable, even without a StartupWMClass key.
    app = RunningApplications::withProcessIdentifier(child.ownerPid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->localizedName(), "Sleeper Entry");
    EXPECT_EQ(app->bundleIdentifier(), "sleeper.desktop");
}

// The icon comes from one window (icons can be megabytes each) and keeps
// every size, so that the one drawn is the nearest.
TEST_F(RunningApplicationTest, IconComesFromOneWindowWithEverySize) {
    XTestClient child(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(child.ok());
    // Two images back to back in one property: a 2x2 red one (2 + 4 values), then a 16x16 blue one
    // (2 + 256), 264 values in all.
    std::vector<std::uint32_t> icon = {2, 2};
    icon.insert(icon.end(), 4, 0xFFFF0000);
    icon.insert(icon.end(), {16, 16});
    icon.insert(icon.end(), 256, 0xFF0000FF);
    // Three windows of one class, each carrying the full 264-value property, so reading more than
    // one would show up in the request count.
    for (int i = 0; i < 3; ++i) {
        const xcb_window_t window = showWindow(child, "ManyIcons");
        ASSERT_NE(window, XCB_WINDOW_NONE);
        child.setProperty(window, "_NET_WM_ICON", "CARDINAL", 32, icon.data(), std::uint32_t(icon.size()));
    }
    child.sync();
    auto app = RunningApplications::withProcessIdentifier(child.ownerPid());
    ASSERT_TRUE(app);
    ASSERT_EQ(app->windows().size(), 3u);

    // Counts the X requests icon() makes on this thread's connection by comparing sequence
    // numbers. Each probe issues one request of its own, hence the extra minus one. For example,
    // if before is 100 and icon() sends one request (101), the next probe gets 102, and 102 - 100
    // - 1 = 1.
    xcb_connection_t* c = XConnection::forThisThread().connection();
    const auto sequence = [c] {
        const auto cookie = xcb_get_input_focus(c);
        // The reply is discarded unread. Only the cookie's sequence number is needed.
        xcb_discard_reply(c, cookie.sequence);
        return cookie.sequence;
    };
    const unsigned before = sequence();
    const QIcon shown = app->icon();
    EXPECT_EQ(sequence() - before - 1, 1u) << "one window's icon is read";

    // Both sizes stay in the icon. pixmap(16,16) shows the blue image and pixmap(2,2) the red one,
    // so each request is served by the nearest stored size rather than by scaling a single image.
    const auto sizes = shown.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(2, 2)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_EQ(shown.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(shown.pixmap(2, 2).toImage().convertToFormat(QImage::Format_ARGB32).pixel(1, 1), 0xFFFF0000u);
}

TEST_F(RunningApplicationTest, FromABundleThroughTheServices) {
    // Builds a bundle under root: the executable in Contents/MacOS, Info.plist in Contents, and
    // the icon in Contents/Resources. CFBundleIconFile gives AppIcon without an extension, and the
    // PNG is written under that name.
    fs::path bundle = fs::path(root) / "Apps/Sleeper.app";
    fs::create_directories(bundle / "Contents/MacOS");
    fs::copy_file("/bin/sleep", bundle / "Contents/MacOS/Sleeper");
    std::ofstream(bundle / "Contents/Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.example.Sleeper</string>
<key>CFBundleName</key><string>Sleeper</string>
<key>CFBundleDisplayName</key><string>Sleeper Display</string>
<key>CFBundleExecutable</key><string>Sleeper</string>
<key>CFBundleIconFile</key><string>AppIcon</string>
<key>CFBundleShortVersionString</key><string>3.2</string>
<key>CFBundleVersion</key><string>320</string>
</dict></plist>
)";
    writeIcon("Apps/Sleeper.app/Contents/Resources/AppIcon.png");
    // A matching desktop entry does not beat the bundle.
    writeEntry("other.desktop", "Name=Other\nStartupWMClass=SleeperClass\n");

    // The child runs the copied binary, so its executable path lies inside the bundle.
    std::string executable = (bundle / "Contents/MacOS/Sleeper").string();
    XTestClient child(XTestClient::OwnedByChild{executable});
    ASSERT_TRUE(child.ok());
    ASSERT_NE(showWindow(child, "SleeperClass"), XCB_WINDOW_NONE);

    auto app = RunningApplications::withProcessIdentifier(child.ownerPid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), "org.example.Sleeper");
    EXPECT_EQ(app->bundleURL(), bundle.string());
    EXPECT_EQ(app->executableURL(), executable);
    // CFBundleDisplayName is preferred over CFBundleName ("Sleeper").
    EXPECT_EQ(app->localizedName(), "Sleeper Display");
    EXPECT_FALSE(app->icon().isNull());
    // Looking up by the bundle identifier finds exactly this one process.
    auto byIdentifier = RunningApplications::withBundleIdentifier("org.example.Sleeper");
    ASSERT_EQ(byIdentifier.size(), 1u);
    EXPECT_EQ(byIdentifier[0].processIdentifier(), child.ownerPid());

    // Shared by the two calls below. The version comes from CFBundleShortVersionString and the
    // build from CFBundleVersion. An ASSERT inside the lambda returns only from the lambda, not
    // from the test.
    auto check = [&](const std::optional<ProcessDetails>& d) {
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->hasAppRecord);
        EXPECT_TRUE(d->isRegularApp);
        EXPECT_EQ(d->activationPolicy, "Regular (taskbar app)");
        EXPECT_EQ(d->name, "Sleeper Display");
        EXPECT_EQ(d->bundleIdentifier, "org.example.Sleeper");
        EXPECT_EQ(d->bundlePath, bundle.string());
        EXPECT_EQ(d->executablePath, executable);
        EXPECT_EQ(d->version, "3.2");
        EXPECT_EQ(d->build, "320");
        EXPECT_FALSE(d->architectureInferred);
        EXPECT_EQ(d->binaryArchitectures.size(), 1u);
        EXPECT_FALSE(d->isSystem);
    };
    check(ProcessMetadataService::details(child.ownerPid(), std::nullopt));
    // The detail pane loads on a worker thread, with a connection of its own.
    check(std::async(std::launch::async, [&] {
              return ProcessMetadataService::details(child.ownerPid(), std::nullopt);
          }).get());

    // The identifier passed in is not one the process gives, so identity reports the bundle's own
    // identifier instead.
    EXPECT_EQ(LibProc::identity(child.ownerPid(), "org.example.given")->bundleIdentifier,
              "org.example.Sleeper");
    OwnerDirectory directory;
    // The name passed in is overridden by the bundle's display name.
    auto owner = directory.info(child.ownerPid(), "ignored");
    EXPECT_EQ(owner.name, "Sleeper Display");
    EXPECT_EQ(owner.bundleIdentifier, "org.example.Sleeper");
    EXPECT_FALSE(owner.traits.isBackground);
}

} // namespace
} // namespace paneprobe
