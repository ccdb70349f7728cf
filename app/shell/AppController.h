#pragma once

#include "app/inspection/DesktopInspectionSessions.h"
#include "app/model/AppModel.h"
#include "app/model/InspectionSessions.h"
#include "app/shell/AppWindows.h"
#include "app/shell/ApplicationDelegate.h"
#include "core/LifecyclePolicy.h"

#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace paneprobe {

class LaunchWindow;
class MenuBarController;

// The normal application: settings and model, presentation (taskbar entry,
// tray icon, hot key), the main and settings windows, inspections and the
// tidy-up at quit. Main thread only; one per process.
class AppController : public QObject, public ApplicationDelegate {
    Q_OBJECT

  public:
    // Opens the user defaults: the suite that PANEPROBE_DEFAULTS_SUITE names,
    // else (unset or refused) the standard defaults.
    explicit AppController(std::unique_ptr<InspectionSessions> sessions = makeInspectionSessions(),
                           QObject* parent = nullptr);
    ~AppController() override;

    AppModel& model() { return *model_; }
    // The main window once created; kept when closed.
    MainWindow* mainWindow() const { return mainWindow_; }
    // The settings window while it exists.
    QWidget* settingsWindow() const;
    // Present while the tray icon is shown.
    MenuBarController* menuBar() const { return menuBar_.get(); }
    // The main menu, once launched.
    QMenuBar* mainMenu() const { return mainMenu_; }
    bool isInspecting() const { return inspecting_; }

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    void applicationWillTerminate() override;

    // Shows the main window, creating it on first use, after switching to the
    // section when one is given.
    void showMainWindow(std::optional<SidebarSection> section = std::nullopt);
    // Shows the settings window, creating it when none exists.
    void showSettings();
    // Makes taskbar presence, tray icon and hot key match the settings.
    void applyPresentation();
    // An interactive inspection, or a timed capture when the effective mode
    // (the given one, else the default mode setting) is timed. Ignored while
    // an inspection or timed capture runs.
    void startInspection(std::optional<InspectionMode> mode = std::nullopt);
    // A timed capture with the given delay, else the configured one. Ignored
    // while an inspection or timed capture runs.
    void startTimed(std::optional<int> delay = std::nullopt);
    // Ends a running inspection or timed capture without a result, also an
    // inspection whose start is still waiting for its turn.
    void cancelInspection();

  private:
    // The presence the settings ask for, on this desktop.
    LifecyclePolicy presence() const;
    void hideOwnWindows();
    void inspectionEnded(std::optional<InspectionResult> result);
    // Runs `step` now when none of the program's alerts, sheets and save
    // panels is open, else once the last of them has closed.
    void afterDialogs(std::function<void()> step);
    InspectionSessions::Completion completion();
    static void bringForward(QWidget* window);

    std::unique_ptr<InspectionSessions> sessions_;
    std::unique_ptr<AppModel> model_;
    QPointer<MainWindow> mainWindow_;
    QPointer<SettingsWindow> settingsWindow_;
    std::unique_ptr<MenuBarController> menuBar_;
    QPointer<QMenuBar> mainMenu_;
    bool inspecting_ = false;
    bool windowWasVisible_ = false;
    // The settings window was visible when the running inspection hid it.
    bool settingsWasVisible_ = false;
    // The main window was the active one then, so it goes back in front.
    bool mainWasActive_ = false;
    // Decides whether the main window opens at launch.
    QPointer<LaunchWindow> launchWindow_;
    // The interactive start waiting for its turn of the event loop.
    QPointer<QTimer> pendingStart_;
};

} // namespace paneprobe
