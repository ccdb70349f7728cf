// The application's ways into an inspection, used as a user would: the File
// menu, its key equivalent, the landing page's card, the hot key and the tray
// menu each start an inspection that outlines the window under the pointer,
// and a click brings the result to the main window.
#include "app/detail/OverlayPanel.h"
#include "app/inspection/InspectionSession.h"
#include "app/inspection/InspectorView.h"
#include "app/inspection/LandingView.h"
#include "app/inspection/ResultsView.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/RootView.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "platform/x11/X11Clients.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/ControllerSupport.h"
#include "tests/support/gui/KeyPressCounter.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace paneprobe {
namespace {

using test::pumpUntil;
using test::xdotool;

constexpr const char* kSuite = "inspection-wiring";

class AppWiringTest : public test::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        AppSettings settings;
        settings.globalShortcutEnabled = true;
        settings.showMenuBarIcon = true;
        SettingsStore(QtUserDefaults::suite(kSuite)).save(settings);
        controller = test::launchController();
        ASSERT_NE(controller->mainWindow(), nullptr);
        ASSERT_TRUE(pumpUntil([&] { return controller->mainWindow()->isVisible() && mainWindowIsMapped(); }));
        ASSERT_NE(controller->menuBar(), nullptr);
    }

    void TearDown() override {
        test::terminateController(controller);
        QtUserDefaults::removePersistentDomain(kSuite);
        SceneTest::TearDown();
        pumpUntil([] { return true; });
    }

    bool mainWindowIsMapped() {
        test::XTestClient client;
        const auto state =
            test::windowState(client, static_cast<xcb_window_t>(controller->mainWindow()->winId()));
        return state && state->viewable;
    }

    // Clicks the middle of an area of a widget with the real pointer, placed
    // from where the X server has its window (the window manager may have
    // moved it since Qt last heard).
    static void click(QWidget* widget, const QRect& area) {
        QWidget* window = widget->window();
        const QPoint middle = widget->mapTo(window, area.center());
        ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", QString::number(window->winId()),
                           QString::number(middle.x()), QString::number(middle.y()), "click", "1"}),
                  0);
    }

    // Clicks an item of a menu once it shows.
    static void clickItem(QMenu* menu, const QString& text) {
        ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                click(menu, menu->actionGeometry(action));
                return;
            }
        }
        FAIL() << "no item " << text.toStdString();
    }

    // Waits for the inspection to outline one of the pair, confirms it with
    // a click and checks that the main window shows the result.
    void expectInspectionDeliveredToTheMainWindow(const char* path) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(pumpUntil([] {
            const auto session = InspectionSession::current();
            return session && session->highlight() && session->highlight()->isVisible();
        }));
        EXPECT_FALSE(controller->mainWindow()->isVisible());
        const auto selected = InspectionSession::current()->selected();
        ASSERT_TRUE(selected);
        EXPECT_TRUE(selected->window.id == scene_->frontTwin || selected->window.id == scene_->backTwin);

        ASSERT_EQ(xdotool({"click", "1"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return !controller->isInspecting(); }));
        ASSERT_TRUE(controller->model().result());
        EXPECT_EQ(controller->model().result()->selectedID, selected->window.id);
        EXPECT_EQ(controller->model().section(), SidebarSection::inspect);
        EXPECT_TRUE(pumpUntil([&] { return controller->mainWindow()->isVisible() && mainWindowIsMapped(); }));
        auto* inspector = dynamic_cast<InspectorView*>(controller->mainWindow()->rootView()->sectionView());
        ASSERT_NE(inspector, nullptr);
        EXPECT_NE(dynamic_cast<ResultsView*>(inspector->content()), nullptr);
        EXPECT_TRUE(test::othersCanGrab());
    }

    // The landing page again, as the results screen's Clear brings it back.
    LandingView* landingPage() {
        controller->model().setResult(std::nullopt);
        auto* inspector = dynamic_cast<InspectorView*>(controller->mainWindow()->rootView()->sectionView());
        return inspector ? dynamic_cast<LandingView*>(inspector->content()) : nullptr;
    }

    test::ScopedEnvironment environment;
    std::unique_ptr<AppController> controller;
};

TEST_F(AppWiringTest, EveryWayIntoAnInspectionDeliversItsResultToTheMainWindow) {
    // File > Inspect Window, with real clicks on the menu bar.
    QMenuBar* bar = controller->mainWindow()->menuBar();
    QAction* fileMenu = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == QStringLiteral("&File")) {
            fileMenu = action;
        }
    }
    ASSERT_NE(fileMenu, nullptr);
    click(bar, bar->actionGeometry(fileMenu));
    clickItem(fileMenu->menu(), QStringLiteral("Inspect Window"));
    expectInspectionDeliveredToTheMainWindow("File menu");

    // Its key equivalent in the main window.
    const QString window = QString::number(controller->mainWindow()->winId());
    ASSERT_EQ(xdotool({"windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+shift+i"}), 0);
    expectInspectionDeliveredToTheMainWindow("Shift-Ctrl-I");

    // The landing page's card.
    LandingView* landing = landingPage();
    ASSERT_NE(landing, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return landing->inspectCard()->isVisible(); }));
    click(landing->inspectCard(), landing->inspectCard()->rect());
    expectInspectionDeliveredToTheMainWindow("landing page");

    // The hot key, ⌃⌥⌘W.
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    expectInspectionDeliveredToTheMainWindow("hot key");

    // The tray menu.
    QMenu* tray = controller->menuBar()->menu();
    tray->popup(QPoint(1500, 40));
    clickItem(tray, QStringLiteral("Inspect Window"));
    expectInspectionDeliveredToTheMainWindow("tray menu");
}

TEST_F(AppWiringTest, ReturnHeldOnTheLandingPageStartsAnInspectionThatWaitsForThePointer) {
    LandingView* landing = landingPage();
    ASSERT_NE(landing, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return landing->inspectCard()->isVisible(); }));
    const QString window = QString::number(controller->mainWindow()->winId());
    ASSERT_EQ(xdotool({"windowactivate", "--sync", window}), 0);
    ASSERT_TRUE(pumpUntil([&] { return controller->mainWindow()->isActiveWindow(); }));

    const auto release = qScopeGuard([] { xdotool({"keyup", "Return"}); });
    ASSERT_EQ(xdotool({"keydown", "Return"}), 0);
    ASSERT_TRUE(pumpUntil([] {
        const auto session = InspectionSession::current();
        return session && session->highlight() && session->highlight()->isVisible();
    }));
    // Held past the server's repeat delay: auto-repeat's presses reach the shield.
    test::KeyPressCounter counter;
    ASSERT_TRUE(pumpUntil([&] { return counter.presses() >= 4; }));
    ASSERT_EQ(xdotool({"keyup", "Return"}), 0);
    EXPECT_TRUE(controller->isInspecting()) << "the held Return confirmed the inspection it started";
    EXPECT_FALSE(controller->model().result());

    // The user points and clicks.
    expectInspectionDeliveredToTheMainWindow("after the held Return");
}

TEST_F(AppWiringTest, TheHotKeyPressedAgainCancelsAndTheMainWindowComesBack) {
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([] { return InspectionSession::current() != nullptr; }));
    EXPECT_FALSE(controller->mainWindow()->isVisible());
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !controller->isInspecting(); }));
    EXPECT_EQ(InspectionSession::current(), nullptr);
    EXPECT_FALSE(controller->model().result());
    EXPECT_TRUE(pumpUntil([&] { return controller->mainWindow()->isVisible(); }));
    EXPECT_TRUE(test::othersCanGrab());
}

// The program itself: SIGTERM during an inspection ends it cleanly, the
// pointer and the keyboard free again.
TEST(ProgramTerminationTest, SigtermDuringAnInspectionEndsTheProgramCleanly) {
    const char* suite = "inspection-termination";
    AppSettings settings;
    settings.globalShortcutEnabled = true;
    SettingsStore(QtUserDefaults::suite(suite)).save(settings);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PANEPROBE_DEFAULTS_SUITE"), QString::fromLatin1(suite));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PANEPROBE_APP_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    // The hot key is registered before the main window shows.
    ASSERT_TRUE(pumpUntil([&] {
        const auto windows = X11Clients::managedClientWindows();
        return std::any_of(windows.begin(), windows.end(), [&](const ClientWindow& window) {
            return window.pid == program.processId() && window.isOnScreen;
        });
    }));
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([] { return !test::othersCanGrab(); }));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(test::othersCanGrab());
    QtUserDefaults::removePersistentDomain(suite);
}

} // namespace
} // namespace paneprobe
