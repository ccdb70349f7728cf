#include "app/shell/AppController.h"

#include "app/services/HotKeyCenter.h"
#include "app/services/LoginItemService.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/LaunchWindow.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/TrayAvailability.h"
#include "core/LifecyclePolicy.h"
#include "platform/QtUserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <utility>

namespace paneprobe {

namespace {

std::shared_ptr<UserDefaults> settingsDefaults() {
    if (const char* suite = std::getenv("PANEPROBE_DEFAULTS_SUITE")) {
        if (auto defaults = QtUserDefaults::suite(suite))
            return defaults;
    }
    return QtUserDefaults::standard();
}

ActivationPolicy policyFor(const LifecyclePolicy& policy) {
    return policy.showsDockIcon ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

} // namespace

AppController::AppController(std::unique_ptr<InspectionSessions> sessions, QObject* parent)
    : QObject(parent), sessions_(std::move(sessions)),
      model_(std::make_unique<AppModel>(SettingsStore(settingsDefaults()))) {
    QPointer<AppController> weak(this);
    model_->startInspection = [weak](std::optional<InspectionMode> mode) {
        if (weak)
            weak->startInspection(mode);
    };
    model_->startTimed = [weak](std::optional<int> delay) {
        if (weak)
            weak->startTimed(delay);
    };
    model_->showSettingsWindow = [weak] {
        if (weak)
            weak->showSettings();
    };
    // Other instances of the user (one per display) share the file.
    if (auto* file = dynamic_cast<QtUserDefaults*>(model_->store().defaults().get()))
        model_->watchSettingsFile(file->fileName());
}

AppController::~AppController() {
    delete settingsWindow_;
    delete mainWindow_;
    // A menu bar that no main window took is still ours.
    if (mainMenu_ && !mainMenu_->parent())
        delete mainMenu_;
}

QWidget* AppController::settingsWindow() const {
    return settingsWindow_;
}

void AppController::applicationWillFinishLaunching() {
    Application::shared().setActivationPolicy(policyFor(presence()));
}

void AppController::applicationDidFinishLaunching() {
    mainMenu_ = MainMenu::make(*this);
    applyPresentation();
    // A tray host that comes makes the tray icon; one that goes brings the
    // taskbar entry back.
    connect(&TrayHosts::shared(), &TrayHosts::changed, this, &AppController::applyPresentation);
    // Without a tray host a login launch opens the window too, after a
    // grace period for a panel that starts late.
    launchWindow_ = new LaunchWindow([this] { return presence(); }, LoginItemService::launchedAtLogin(),
                                     LaunchWindow::loginGrace, this);
    connect(launchWindow_, &LaunchWindow::openWindow, this, [this] { showMainWindow(); });
    connect(&TrayHosts::shared(), &TrayHosts::changed, launchWindow_, &LaunchWindow::traysChanged);
    launchWindow_->start();
    connect(model_.get(), &AppModel::settingsChanged, this, [this] { applyPresentation(); });
    QPointer<AppController> weak(this);
    HotKeyCenter::shared().action = [weak] {
        if (!weak)
            return;
        if (weak->inspecting_)
            weak->cancelInspection();
        else
            weak->afterDialogs([weak] {
                if (weak && !weak->inspecting_)
                    weak->startInspection();
            });
    };

    // The system's login item decides; nothing is registered here.
    const LoginItemService::State state = LoginItemService::state();
    const bool wanted = state.kind == LoginItemService::State::Kind::enabled ||
                        state.kind == LoginItemService::State::Kind::requiresApproval;
    if (model_->settings().launchAtLogin != wanted)
        model_->updateSettings([wanted](AppSettings& settings) { settings.launchAtLogin = wanted; });
}

LifecyclePolicy AppController::presence() const {
    // With the icon on, only an icon that really shows counts as a tray.
    const bool trayShown = model_->settings().showMenuBarIcon
                               ? menuBar_ && menuBar_->item() && TrayAvailability::isAvailable()
                               : TrayAvailability::isAvailable();
    return LifecyclePolicy(model_->settings(), trayShown);
}

void AppController::applyPresentation() {
    // The tray icon first: whether it shows decides the taskbar entry.
    if (model_->settings().showMenuBarIcon) {
        if (!menuBar_)
            menuBar_ = std::make_unique<MenuBarController>(*this);
        menuBar_->createItemWhenHosted();
    } else if (menuBar_) {
        menuBar_->removeItem();
        menuBar_.reset();
    }

    const LifecyclePolicy policy = presence();
    Application& application = Application::shared();
    const ActivationPolicy wanted = policyFor(policy);
    if (application.activationPolicy() != wanted) {
        application.setActivationPolicy(wanted);
        if (mainWindow_ && mainWindow_->isVisible())
            bringForward(mainWindow_);
    }

    if (model_->settings().globalShortcutEnabled)
        HotKeyCenter::shared().register_(model_->settings().globalShortcut);
    else
        HotKeyCenter::shared().unregister();
}

void AppController::showMainWindow(std::optional<SidebarSection> section) {
    if (launchWindow_)
        launchWindow_->cancel();
    if (section)
        model_->setSection(*section);
    if (!mainWindow_) {
        mainWindow_ = new MainWindow(*model_, QtUserDefaults::standard());
        if (mainMenu_)
            mainWindow_->setMenuBar(mainMenu_);
        if (!mainWindow_->restoreFrame())
            mainWindow_->centre();
    }
    bringForward(mainWindow_);
}

void AppController::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(*model_);
        // The application's key equivalents work here too, main window or not.
        if (mainMenu_)
            settingsWindow_->addActions(MainMenu::keyEquivalentItems(mainMenu_));
        connect(settingsWindow_, &SettingsWindow::willClose, this, [this] { settingsWindow_ = nullptr; });
        settingsWindow_->centre();
    }
    bringForward(settingsWindow_);
}

void AppController::bringForward(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void AppController::startInspection(std::optional<InspectionMode> mode) {
    const InspectionMode effective = mode.value_or(model_->settings().defaultInspectionMode);
    if (effective == InspectionMode::timed) {
        startTimed();
        return;
    }
    if (inspecting_)
        return;
    inspecting_ = true;
    hideOwnWindows();
    // Started on a later turn of the event loop, once the windows are gone.
    auto* start = new QTimer(this);
    start->setSingleShot(true);
    connect(start, &QTimer::timeout, this, [this, start, settings = model_->settings()] {
        pendingStart_ = nullptr;
        start->deleteLater();
        sessions_->startInteractive(settings, completion());
    });
    pendingStart_ = start;
    start->start(0);
}

void AppController::startTimed(std::optional<int> delay) {
    if (inspecting_)
        return;
    inspecting_ = true;
    hideOwnWindows();
    sessions_->startTimed(model_->settings(), delay.value_or(model_->settings().timedDelaySeconds),
                          completion());
}

void AppController::cancelInspection() {
    // A start that has not begun is dropped: the cancel ends the inspection
    // as a cancelled session would.
    if (pendingStart_) {
        delete pendingStart_;
        inspectionEnded(std::nullopt);
    }
    sessions_->cancelInteractive();
    sessions_->cancelTimed();
}

InspectionSessions::Completion AppController::completion() {
    return [weak = QPointer<AppController>(this)](std::optional<InspectionResult> result) {
        if (weak)
            weak->inspectionEnded(std::move(result));
    };
}

void AppController::hideOwnWindows() {
    sessions_->hideHighlightFlash();
    windowWasVisible_ = mainWindow_ && mainWindow_->isVisible();
    settingsWasVisible_ = settingsWindow_ && settingsWindow_->isVisible();
    mainWasActive_ = windowWasVisible_ && mainWindow_->isActiveWindow();
    if (mainWindow_)
        mainWindow_->hide();
    if (settingsWindow_)
        settingsWindow_->hide();
}

void AppController::afterDialogs(std::function<void()> step) {
    QWidget* open = QApplication::activeModalWidget();
    if (!open) {
        step();
        return;
    }
    // Looked at again once it has closed: another may still be open.
    auto resumed = std::make_shared<bool>(false);
    const auto resume = [this, resumed, step = std::move(step)] {
        if (std::exchange(*resumed, true))
            return;
        QTimer::singleShot(0, this, [this, step] { afterDialogs(step); });
    };
    if (auto* dialog = qobject_cast<QDialog*>(open))
        connect(dialog, &QDialog::finished, this, resume);
    connect(open, &QObject::destroyed, this, resume);
}

void AppController::inspectionEnded(std::optional<InspectionResult> result) {
    // A result waits for the program's open alerts and panels: the section
    // switch would take away what they ask about.
    if (result && QApplication::activeModalWidget()) {
        afterDialogs([this, result = std::move(result)] { inspectionEnded(result); });
        return;
    }
    inspecting_ = false;
    if (!result) {
        // Every window the inspection hid comes back; the one that was
        // active last, so that it is in front again.
        if (windowWasVisible_ && !mainWasActive_)
            showMainWindow();
        if (settingsWasVisible_)
            showSettings();
        if (windowWasVisible_ && mainWasActive_)
            showMainWindow();
        return;
    }
    model_->accept(*result);
    // The settings window the inspection hid comes back too, behind the
    // main window that shows the result.
    if (settingsWasVisible_)
        showSettings();
    showMainWindow(SidebarSection::inspect);
}

bool AppController::applicationShouldTerminateAfterLastWindowClosed() {
    return LifecyclePolicy(model_->settings()).terminatesAfterLastWindowClosed && !inspecting_;
}

bool AppController::applicationShouldHandleReopen(bool) {
    if (inspecting_)
        cancelInspection();
    showMainWindow();
    return true;
}

void AppController::applicationWillTerminate() {
    cancelInspection();
    sessions_->hideHighlightFlash();
    HotKeyCenter::shared().unregister();
    if (menuBar_)
        menuBar_->removeItem();
    if (mainWindow_)
        mainWindow_->saveFrame();
}

} // namespace paneprobe
