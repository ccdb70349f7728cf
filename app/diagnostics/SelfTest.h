#pragma once

#include "app/services/ProcessDetails.h"
#include "app/services/RestartCoordinator.h"
#include "app/shell/ApplicationDelegate.h"
#include "core/WindowInfo.h"
#include "platform/applications/RunningApplication.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The self-test launch mode: launches the fixture application, drives the
// real services, overlays and process actions against it and prints one
// line per check and per measurement on standard output. The process ends
// with status 1 when a check failed, else 0. No window, no settings.
//
// SIGTERM or SIGINT stops it as a failed check: the fixtures it started are
// ended and the result line follows.
//
// The sequence is one coroutine on the main thread's event loop, so the
// sessions, panels and timers under test keep running while it waits.
class SelfTest : public QObject, public ApplicationDelegate {
    Q_OBJECT

  public:
    // `fixturePath` is the fixture's bundle folder; a relative path is taken
    // from the working folder.
    explicit SelfTest(const QString& fixturePath);

    // Absolute.
    const QString& fixturePath() const { return fixturePath_; }
    int failures() const { return failures_; }

    // Turns to the accessory policy and starts run().
    void applicationDidFinishLaunching() override;
    // Fails the run, ends the fixtures and prints the result line; the exit
    // status is 1.
    int applicationWasInterrupted(int signalNumber) override;

    // The whole sequence; ends in finish().
    QCoro::Task<> run();

    // Prints a PASS or FAIL line; a failure is counted.
    void check(bool ok, std::string_view name, std::string_view detail = {});
    // A check this system cannot make, with the reason; not counted.
    void skip(std::string_view name, std::string_view reason);
    void measure(std::string_view what, std::string_view value);
    // Prints the result line and ends the event loop with status 1 when a
    // check failed, else 0. The caller returns at once.
    void finish();

    // The lines, without their newline.
    static std::string checkLine(bool ok, std::string_view name, std::string_view detail);
    static std::string skipLine(std::string_view name, std::string_view reason);
    static std::string measurementLine(std::string_view what, std::string_view value);
    static std::string resultLine(int failures);
    // Writes a line and its newline to standard output and flushes it, so
    // that a pipe sees each line as it comes.
    static void print(std::string_view line);

    // The program's bundle identifier: its bundle's, else the built-in one.
    static std::string bundleIdentifier();
    // A display's scale: the shortest decimal that reads back as the same
    // number, always with a fraction ("2.0", "1.25").
    static std::string scaleText(double scale);
    // A restart phase as its case name, with its value in parentheses:
    // "waiting(12)", "failed(\"…\")", "finished(4242)".
    static std::string phaseText(const RestartCoordinator::Phase& phase);

    // A new instance of the fixture bundle, not activated, with the
    // arguments; none when it could not be opened. Nothing comes once
    // `context` is gone.
    static QCoro::Task<std::optional<RunningApplication>>
    launchFixture(const QString& bundlePath, std::vector<std::string> arguments, QObject* context);
    // The on-screen windows of a process, desktop elements included, front
    // to back.
    static std::vector<WindowInfo> fixtureWindows(std::int32_t pid);
    // This process's windows in the raw on-screen list (which the enumeration
    // service leaves out): the overlay panels, badges and highlights it shows.
    static std::vector<WindowInfo> ownOnScreenWindows();

  private:
    QCoro::Task<> runToTheEnd();
    QCoro::Task<> measureEnumeration();
    QCoro::Task<> inspectSessions(const std::vector<WindowInfo>& fixtureWindows);
    QCoro::Task<> restart(const ProcessDetails& details, const RunningApplication& fixture);
    QCoro::Task<> refusingFixture();
    void printHeader();
    void checkClassification(const std::vector<WindowInfo>& windows,
                             const std::vector<std::vector<WindowInfo>>& groups);
    void checkRanking(const std::vector<WindowInfo>& pair);
    void checkProcessFacts(const std::optional<ProcessDetails>& details);
    void checkProtectedSystemProcesses();
    void checkClose(const std::vector<WindowInfo>& fixtureWindows, const std::vector<WindowInfo>& pair);
    void measureMemory();

    QString fixturePath_;
    int failures_ = 0;
    // The result line has been printed.
    bool finished_ = false;
    // Every fixture instance started here, ended when the run is interrupted.
    std::vector<RunningApplication> fixtures_;
    // The own windows listed before the overlays are tested.
    std::size_t before_ = 0;
};

} // namespace paneprobe
