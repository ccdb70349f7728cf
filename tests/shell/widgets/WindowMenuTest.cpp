// The Window menu's list of open windows, opened with a real click while the
// tray icon shows in a real tray host (trayer): it lists the program's own
// windows, and not the tray icon's.
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/MenuBarController.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ControllerSupport.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;
using test::xdotool;

constexpr const char* kSuite = "window-menu";
const QString kTrayer = QStringLiteral("/usr/bin/trayer");

class WindowMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFileInfo::exists(kTrayer))
            GTEST_SKIP() << "trayer is not installed";
        trayer.start(kTrayer, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                               "24", "--SetDockType", "true"});
        ASSERT_TRUE(trayer.waitForStarted());
        ASSERT_TRUE(pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20s));

        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        AppSettings settings;
        settings.showMenuBarIcon = true;
        SettingsStore(QtUserDefaults::suite(kSuite)).save(settings);
        controller = test::launchController();
        controller->showMainWindow();
        ASSERT_TRUE(pumpUntil([&] {
            MainWindow* main = controller->mainWindow();
            if (!main || !main->isVisible())
                return false;
            test::XTestClient client;
            const auto state = test::windowState(client, static_cast<xcb_window_t>(main->winId()));
            return state && state->viewable;
        }));
    }

    void TearDown() override {
        test::terminateController(controller);
        QtUserDefaults::removePersistentDomain(kSuite);
        pumpUntil([] { return true; });
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            trayer.waitForFinished(5000);
        }
    }

    // The tray icon's own top-level window, once the tray shows it.
    static bool trayIconShown() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowFlags().testFlag(Qt::BypassWindowManagerHint) &&
                !qobject_cast<QMenu*>(widget))
                return true;
        }
        return false;
    }

    test::ScopedEnvironment environment;
    QProcess trayer;
    std::unique_ptr<AppController> controller;
};

TEST_F(WindowMenuTest, ListsOnlyTheProgramsWindowsWhileTheTrayIconShows) {
    ASSERT_TRUE(pumpUntil(
        [&] { return controller->menuBar() && controller->menuBar()->item() && trayIconShown(); }, 20s));

    MainWindow* main = controller->mainWindow();
    QMenuBar* bar = main->menuBar();
    ASSERT_TRUE(bar);
    QMenu* windowMenu = nullptr;
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Bring All to Front"))
                windowMenu = menu;
        }
    }
    ASSERT_TRUE(windowMenu);

    // Opened as a user would: a click on its title in the bar.
    // Raised, under any window manager: twm and mwm have no active window.
    ASSERT_EQ(xdotool({"windowraise", QString::number(main->winId())}), 0);
    // Placed from where the server has the window: the window manager may
    // have moved it since Qt last heard.
    const QPoint middle = bar->mapTo(main, bar->actionGeometry(windowMenu->menuAction()).center());
    ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", QString::number(main->winId()),
                       QString::number(middle.x()), QString::number(middle.y()), "click", "1"}),
              0);
    ASSERT_TRUE(pumpUntil([&] { return windowMenu->isVisible(); }));

    // The entries after "Bring All to Front" and its separator.
    std::vector<std::string> listed;
    bool after = false;
    for (QAction* action : windowMenu->actions()) {
        if (after && !action->isSeparator())
            listed.push_back(action->text().toStdString());
        if (action->text() == QStringLiteral("Bring All to Front"))
            after = true;
    }
    EXPECT_EQ(listed, std::vector<std::string>{main->windowTitle().toStdString()});

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return !windowMenu->isVisible(); }));
}

} // namespace
} // namespace paneprobe
