#pragma once

#include "app/shell/ApplicationDelegate.h"
#include "platform/applications/RunningApplication.h"

#include <QCoroTask>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace paneprobe {

class AppController;

// The screenshot tour launch mode: starts the normal interface through its
// own controller on a fresh settings suite, launches the fixture, stages the
// main screens one after another and writes each as a PNG file into the
// output folder, then ends the application.
//
// Each image appears whole or not at all. SIGTERM or SIGINT stops the tour
// with status 1 and ends the fixture.
class ScreenshotTour : public QObject, public ApplicationDelegate {
    Q_OBJECT

  public:
    // The settings suite's name after the program's bundle identifier.
    static constexpr const char* suiteSuffix = ".tour";
    // Where the main window is put, in the bottom-left desktop space.
    static constexpr QRect mainWindowFrame{960, 80, 1080, 700};

    // Points PANEPROBE_DEFAULTS_SUITE at the tour's suite and empties it, so
    // that every tour starts from the default settings, then makes the
    // controller. Relative paths are taken from the working folder.
    ScreenshotTour(const QString& fixturePath, const QString& outputPath);
    ~ScreenshotTour() override;

    const QString& fixturePath() const { return fixturePath_; }
    const QString& outputPath() const { return outputPath_; }
    AppController& controller() { return *controller_; }

    void applicationWillFinishLaunching() override;
    // The controller's launch, then run(), then the application terminates.
    void applicationDidFinishLaunching() override;
    // Prints "tour interrupted", ends the fixture; the exit status is 1.
    int applicationWasInterrupted(int signalNumber) override;

    QCoro::Task<> run();
    // Writes a window, with its frame and title bar, as a PNG file.
    void capture(QWidget* window, const QString& name);
    // Writes every visible floating panel narrower than the main screen as
    // "<prefix>-<n>.png", numbered from 1 in the application's window order.
    void captureOverlays(const QString& prefix);

    // The seconds PANEPROBE_TOUR_HOLD asks to hold: its whole text, without
    // blanks around it, as a number in the C locale's notation. Absent when
    // unset, not such a number, or not a time that can be slept.
    static std::optional<double> holdSeconds(const char* value);
    // The suite's name: the program's bundle identifier and suiteSuffix.
    static std::string suiteName();

  private:
    QCoro::Task<> runToTheEnd();
    // Selects the fixture's front on-screen window in All Windows; false
    // when the section is not shown or lists none.
    bool selectFixtureWindow();
    // Puts the main window's frame at mainWindowFrame, kept on its screen.
    QCoro::Task<> placeMainWindow();

    QString fixturePath_;
    QString outputPath_;
    std::unique_ptr<AppController> controller_;
    std::optional<RunningApplication> fixture_;
};

} // namespace paneprobe
