// The program's self-test and screenshot tour, run as a user would run them,
// against the built fixture in a private X session.
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/x11/XOverlays.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XTestClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace paneprobe {
namespace {

// Outcome of one run: finished is false when the run had to be cut short, status is -1 unless the
// program exited normally, and lines holds the non-empty lines of standard output.
struct ProgramRun {
    bool finished = false;
    int status = -1;
    QStringList lines;
};

// Runs the program with its output read through a pipe, as CI reads it.
ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard error goes straight to the test's own, so only standard output is captured and
    // checked.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(PANEPROBE_APP_EXECUTABLE), arguments);
    ProgramRun run;
    // Three minutes at most; on time-out the child is killed and waited for so its exit status and
    // output can still be read.
    run.finished = process.waitForFinished(180'000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // Echoes the captured output into the test log before it is checked.
    std::cout << output.toStdString() << std::flush;
    // Skipping empty parts drops the empty piece after the final newline.
    run.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Every name the self-test may print, by the kind of its line.
const std::set<QString> checkNames{
    "launch fixture",
    "fixture windows enumerated",
    "identical ~100\u00D7132 windows detected",
    "fully transparent window reported with alpha 0",
    "nearly transparent window reported",
    "floating panel reported at layer 3",
    "both identical windows are candidates at their centre",
    "suggestion is one of the identical windows",
    "identical-bounds observation",
    "bundle identifier",
    "executable path",
    "start time and owner",
    "ad-hoc signature recognised",
    "architecture",
    "fixture may be managed",
    "identity re-validation",
    "Xorg protected",
    "gnome-shell protected",
    "plasmashell protected",
    "xfce4-panel protected",
    "xfdesktop protected",
    "Close Window disabled for identical windows",
    "Close Window available for the regular titled window",
    "inspection overlays shown",
    "no overlay left after cancel",
    "no overlay left after 5 confirmed sessions",
    "session alive without an outside reference",
    "unreferenced session confirms and cleans up",
    "unreferenced timed capture delivers and cleans up",
    "timed capture delivers a result",
    "no countdown badge left",
    "browser highlight shown",
    "browser highlight removed",
    "restart relaunched a new instance",
    "old windows gone after restart",
    "relaunched fixture quits gracefully",
    "restart",
    "refusing app is not reported as exited",
    "force quit",
    "force quit ends the process",
    "action on exited process refused",
};
// Names allowed on a SKIP line; expectSelfTestPasses still requires exactly the signature check to
// be the one skipped.
const std::set<QString> skipNames{"ad-hoc signature recognised", "Close Window on a unique window"};
// Names printed only on a failure, or for desktop processes that do not run in
// the test session.
const std::set<QString> notExpectedHere{"launch fixture",
                                        "restart",
                                        "force quit",
                                        "ad-hoc signature recognised",
                                        "Xorg protected",
                                        "gnome-shell protected",
                                        "plasmashell protected",
                                        "xfce4-panel protected",
                                        "xfdesktop protected"};

// Each measurement with the form of its value.
const std::map<QString, QRegularExpression> measurements{
    {"on-screen enumeration", QRegularExpression("^\\d+ windows, \\d+\\.\\d\\d ms avg \\(50 runs\\)$")},
    {"full enumeration", QRegularExpression("^\\d+ windows, \\d+\\.\\d\\d ms avg \\(20 runs\\)$")},
    {"browser rows for # windows (incl. owner lookup)", QRegularExpression("^\\d+\\.\\d ms$")},
    {"resident memory after self-test", QRegularExpression("^\\d+(\\.\\d+)? (KB|MB|GB)$")},
};

// Separator between a check's name and its detail: a space, an en dash and a space.
const QString dash = QStringLiteral(" \u2013 ");

// The check of the session's window manager (scripts/xsession starts openbox
// unless told otherwise), by its process name.
QString managerCheck() {
    // PANEPROBE_WM names the manager when set; openbox otherwise.
    return qEnvironmentVariable("PANEPROBE_WM", QStringLiteral("openbox")) + " protected";
}

void expectSelfTestPasses(const ProgramRun& run) {
    ASSERT_TRUE(run.finished) << "the self-test did not end";
    ASSERT_GE(run.lines.size(), 3);
    // The header names the program and its version, then the system version from SystemComponents,
    // followed by more text.
    EXPECT_TRUE(run.lines[0].startsWith(QStringLiteral("Paneprobe self-test") + dash +
                                        "Paneprobe 1.0.0 (1), " +
                                        QString::fromStdString(SystemComponents::systemVersion()) + ", "))
        << run.lines[0].toStdString();
    // The display line must end with a scale factor of 1.0.
    EXPECT_TRUE(run.lines[1].startsWith("Displays: ") && run.lines[1].endsWith(" @1.0x"))
        << run.lines[1].toStdString();
    EXPECT_EQ(run.lines.last(), "RESULT all checks passed");
    EXPECT_EQ(run.status, 0);

    std::set<QString> passed;
    std::set<QString> skipped;
    std::set<QString> measured;
    // Skips the header and display lines and the final RESULT line; the assertion of at least
    // three lines keeps this range non-negative.
    for (const QString& line : run.lines.mid(2, run.lines.size() - 3)) {
        // Each kind tag is four letters and two spaces, six characters in all, so the rest starts
        // right after it.
        const QString kind = line.left(6);
        const QString rest = line.mid(6);
        // The name is the text before the first dash, or the whole rest when no dash follows.
        const QString name = rest.section(dash, 0, 0);
        if (kind == "PASS  ") {
            EXPECT_TRUE(checkNames.contains(name) || name == managerCheck()) << line.toStdString();
            // insert reports false for a name already passed, so a check printed twice fails.
            EXPECT_TRUE(passed.insert(name).second) << "twice: " << line.toStdString();
        } else if (kind == "SKIP  ") {
            EXPECT_TRUE(skipNames.contains(name)) << line.toStdString();
            EXPECT_TRUE(rest.contains(dash)) << "a skip gives its reason: " << line.toStdString();
            skipped.insert(name);
        } else if (kind == "MEAS  ") {
            QString what = rest.section(QStringLiteral(": "), 0, 0);
            // A line such as browser rows for 57 windows (incl. owner lookup) is looked up under
            // its # form, since the count varies from run to run.
            what.replace(QRegularExpression("^browser rows for \\d+ windows"), "browser rows for # windows");
            const auto form = measurements.find(what);
            // ASSERT ends the whole check at the first unknown measurement.
            ASSERT_NE(form, measurements.end()) << line.toStdString();
            EXPECT_TRUE(form->second.match(rest.section(QStringLiteral(": "), 1)).hasMatch())
                << line.toStdString();
            measured.insert(what);
        } else {
            ADD_FAILURE() << "unexpected line: " << line.toStdString();
        }
    }
    // Every listed check must pass here except those printed only on failure or for desktop
    // processes the session lacks.
    for (const QString& name : checkNames) {
        if (!notExpectedHere.contains(name)) {
            EXPECT_TRUE(passed.contains(name)) << "no PASS line for " << name.toStdString();
        }
    }
    EXPECT_TRUE(passed.contains(managerCheck())) << "no PASS line for " << managerCheck().toStdString();
    EXPECT_EQ(skipped, std::set<QString>{"ad-hoc signature recognised"});
    // Each known measurement must appear at least once; repeats collapse in the set.
    EXPECT_EQ(measured.size(), measurements.size());
}

QStringList selfTestArguments() {
    return {"--selftest", PANEPROBE_FIXTURE_APP};
}

TEST(SelfTestRun, WithoutCompositor) {
    // Fifty windows of another program, so that the measurements say
    // something.
    test::ForeignWindows foreign(50);
    // Fifty foreign windows must be up before the self-test counts them.
    ASSERT_TRUE(foreign.ready());
    // This run needs a session with no compositor; the next test starts one.
    ASSERT_FALSE(XOverlays::compositorRunning());
    expectSelfTestPasses(runProgram(selfTestArguments(), QProcessEnvironment::systemEnvironment()));
}

TEST(SelfTestRun, WithCompositor) {
    // picom with the xrender backend and an empty config file.
    test::ChildProcess picom("/usr/bin/picom", {"--backend", "xrender", "--config", "/dev/null"});
    ASSERT_GT(picom.pid(), 0);
    // Polls every 50 ms, ten seconds at most, for the compositor to appear.
    for (int wait = 0; wait < 200 && !XOverlays::compositorRunning(); ++wait)
        QThread::msleep(50);
    ASSERT_TRUE(XOverlays::compositorRunning()) << "picom did not start";
    expectSelfTestPasses(runProgram(selfTestArguments(), QProcessEnvironment::systemEnvironment()));
}

// A fixture that cannot be opened ends the self-test at once with one
// failure; the tour says so and ends without an image.
TEST(LaunchModesWithoutFixture, SelfTestFailsAndTourStops) {
    const QString missing = QStringLiteral("/nonexistent/PaneprobeFixture.app");
    const ProgramRun selfTest = runProgram({"--selftest", missing}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(selfTest.finished);
    EXPECT_EQ(selfTest.status, 1);
    ASSERT_GE(selfTest.lines.size(), 2);
    // The failure line comes just before the RESULT line and carries the missing path as its
    // detail.
    EXPECT_EQ(selfTest.lines[selfTest.lines.size() - 2], "FAIL  launch fixture" + dash + missing);
    EXPECT_EQ(selfTest.lines.last(), "RESULT 1 check(s) failed");

    QTemporaryDir output;
    const QString folder = output.filePath("images");
    const ProgramRun tour = runProgram({"--tour", missing, folder}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(tour.finished);
    // The tour treats a fixture that does not start as a plain end, status 0, and prints that
    // single line.
    EXPECT_EQ(tour.status, 0);
    EXPECT_EQ(tour.lines, QStringList{"fixture did not start"});
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Fixture processes alive in this X session (zombies do not count).
std::vector<qint64> liveFixtures() {
    // Matches the exact DISPLAY entry of this session in each process's environment.
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    std::vector<qint64> pids;
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        bool number = false;
        const qint64 pid = entries.fileName().toLongLong(&number);
        QFile comm(folder + "/comm");
        QFile stat(folder + "/stat");
        QFile environ(folder + "/environ");
        // Linux keeps only 15 characters of a process name in comm, so the fixture is matched by
        // that prefix; processes whose files cannot be opened are skipped.
        if (!number || !comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("PaneprobeFixtur") ||
            !stat.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        const QByteArray state = stat.readAll();
        // The name in stat is in parentheses and may itself hold spaces or parentheses, so the
        // state letter is taken two characters after the last closing parenthesis; Z marks a
        // zombie.
        const qsizetype close = state.lastIndexOf(')');
        if (close < 0 || state.mid(close + 2, 1) == "Z")
            continue;
        // environ holds NUL-separated NAME=value entries.
        if (environ.readAll().split('\0').contains(display))
            pids.push_back(pid);
    }
    return pids;
}

// Waits for the fixtures to be gone, for at most ten seconds.
bool fixturesEnd() {
    // 200 polls 50 ms apart, ten seconds in all.
    for (int wait = 0; wait < 200; ++wait) {
        if (liveFixtures().empty())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Started, stopped by a signal once a line starting with `cue` came out, and
// read to its end.
ProgramRun interruptProgram(const QStringList& arguments, const QString& cue, int signalNumber) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(PANEPROBE_APP_EXECUTABLE), arguments);
    ProgramRun run;
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool cued = false;
    // Reads output until a line starts with the cue, the program ends or two minutes pass.
    while (!cued && std::chrono::steady_clock::now() < deadline && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
        // The whole output so far is split again on each pass, so a cue arriving across two reads
        // is still found.
        for (const QByteArray& line : output.split('\n'))
            cued = cued || line.startsWith(cue.toUtf8());
    }
    // The signal goes only to a cued program; without the cue, finished stays false.
    if (cued)
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    run.finished = cued && process.waitForFinished(60'000);
    // Anything still running after the wait is killed so the test never leaves it behind.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Collects what was written after the cue, up to the exit.
    output += process.readAllStandardOutput();
    std::cout << output.toStdString() << std::flush;
    run.lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// A signal in the middle ends either mode as a failure: no success is
// reported, the fixtures it started are gone and no image is half written.
TEST(LaunchModesInterrupted, ReportFailureAndEndTheirFixtures) {
    // SIGTERM lands right after the fixture's windows were enumerated.
    const ProgramRun selfTest =
        interruptProgram(selfTestArguments(), QStringLiteral("PASS  fixture windows enumerated"), SIGTERM);
    ASSERT_TRUE(selfTest.finished) << "the self-test did not end on SIGTERM";
    EXPECT_EQ(selfTest.status, 1);
    EXPECT_TRUE(selfTest.lines.contains("FAIL  self-test interrupted" + dash + "SIGTERM"));
    EXPECT_TRUE(selfTest.lines.last().startsWith("RESULT ") &&
                selfTest.lines.last().endsWith(" check(s) failed"))
        << selfTest.lines.last().toStdString();
    // Exactly one RESULT line, so the interrupted run does not report twice.
    EXPECT_EQ(selfTest.lines.filter(QRegularExpression("^RESULT ")).size(), 1);
    EXPECT_TRUE(fixturesEnd()) << "a fixture outlived the self-test";

    QTemporaryDir output;
    const QString folder = output.filePath("images");
    // SIGINT once the first tour image, landing.png, is saved.
    const ProgramRun tour = interruptProgram({"--tour", PANEPROBE_FIXTURE_APP, folder},
                                             QStringLiteral("saved landing.png"), SIGINT);
    ASSERT_TRUE(tour.finished) << "the tour did not end on SIGINT";
    EXPECT_EQ(tour.status, 1);
    EXPECT_EQ(tour.lines.last(), "tour interrupted by SIGINT");
    EXPECT_FALSE(tour.lines.contains("tour done"));
    EXPECT_TRUE(fixturesEnd()) << "the fixture outlived the tour";
    // Files left in the folder must all be complete, loadable PNG images.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        EXPECT_TRUE(name.endsWith(".png")) << "left behind: " << name.toStdString();
        EXPECT_FALSE(QImage(QDir(folder).filePath(name)).isNull()) << name.toStdString();
    }
}

// Compares every pixel with the top-left one and returns at the first difference; a one-colour
// image counts as blank.
bool hasMoreThanOneColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// Every image the tour says it saved, by name, with its size.
std::map<QString, QSize> expectTourImages(const ProgramRun& run, const QDir& folder) {
    // EXPECT rather than ASSERT, so the function still returns the images it found.
    EXPECT_TRUE(run.finished) << "the tour did not end";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines.isEmpty() ? QString() : run.lines.last(), "tour done");
    // Captures file name, width and height from lines such as saved landing.png 1080×700.
    const QRegularExpression saved("^saved (\\S+\\.png) (\\d+)\u00D7(\\d+)$");
    std::map<QString, QSize> images;
    // Every line before the final tour done must be a saved line.
    for (const QString& line : run.lines.mid(0, run.lines.size() - 1)) {
        const QRegularExpressionMatch match = saved.match(line);
        if (!match.hasMatch()) {
            ADD_FAILURE() << "unexpected line: " << line.toStdString();
            continue;
        }
        const QSize size(match.captured(2).toInt(), match.captured(3).toInt());
        // A name saved twice keeps its last size.
        images[match.captured(1)] = size;
        const QImage image(folder.filePath(match.captured(1)));
        EXPECT_EQ(image.size(), size) << line.toStdString();
        // The && keeps hasMoreThanOneColour from reading a null image.
        EXPECT_TRUE(!image.isNull() && hasMoreThanOneColour(image)) << "blank: " << line.toStdString();
    }
    // Each required screen must appear among the saved images; in the size check that follows,
    // operator[] inserts an empty size for a name never saved, so such a name fails there too.
    for (const char* name : {"landing.png", "inspect-overlay-1.png", "inspect-result.png", "all-windows.png",
                             "all-windows-selected.png", "processes.png", "settings.png", "about.png"})
        EXPECT_TRUE(images.contains(name)) << "not saved: " << name;
    // The main window's frame, title bar included, is where the tour put it.
    for (const char* name : {"landing.png", "inspect-result.png", "all-windows.png",
                             "all-windows-selected.png", "processes.png", "about.png"})
        EXPECT_EQ(images[name], QSize(1080, 700)) << name;
    const QRegularExpression overlay("^inspect-overlay-\\d+\\.png$");
    for (const auto& [name, size] : images) {
        // Screen-wide shields are never written.
        if (overlay.match(name).hasMatch()) {
            // Every overlay image, whatever its number, must stay narrower than 1920.
            EXPECT_LT(size.width(), 1920) << name.toStdString();
        }
    }
    return images;
}

TEST(ScreenshotTourRun, WritesEveryScreenAndStartsAfreshEachTime) {
    const QDir folder(QStringLiteral(PANEPROBE_TOUR_OUTPUT));
    std::cout << "Tour images: " << folder.absolutePath().toStdString() << std::endl;
    // Removes earlier images so the folder holds only what this run writes.
    QDir(folder).removeRecursively();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tour runs without PANEPROBE_TOUR_HOLD, whatever the calling environment sets.
    environment.remove("PANEPROBE_TOUR_HOLD");
    expectTourImages(runProgram({"--tour", PANEPROBE_FIXTURE_APP, folder.absolutePath()}, environment),
                     folder);

    // What the first run, or anyone, changed in the tour's settings is gone
    // in the next.
    const std::string suite = "com.kelpforge.Paneprobe.tour";
    AppSettings changed;
    changed.showMenuBarIcon = true;
    changed.highlightThickness = 6;
    // Saves non-default settings into the tour's suite between the two runs.
    SettingsStore(QtUserDefaults::suite(suite)).save(changed);
    expectTourImages(runProgram({"--tour", PANEPROBE_FIXTURE_APP, folder.absolutePath()}, environment),
                     folder);
    // After the second run the suite loads as defaults, so the tour reset it.
    EXPECT_EQ(SettingsStore(QtUserDefaults::suite(suite)).load(), AppSettings());
}

} // namespace
} // namespace paneprobe
