/*
 * Tests the application controller against a fake inspection backend. FakeSessions records every
 * start in a SessionLog that the fixture shares, so the log outlives the controller and a test can
 * end any session by hand, with a result or with nothing, and then check what the controller did.
 * SetUp gives each test a fresh defaults suite, named through an environment variable and a
 * counter. It also removes the autostart entry and the saved main window frame, and points tray
 * availability at a fixture flag. launch saves the settings into that suite, then calls the two
 * launch notifications in order. Tests drive the controller through its methods, menu items, the
 * hot key and key presses, then check windows, activation policy and model state.
 */
#include "app/shell/AppController.h"
#include "app/detail/DetailDialogs.h"
#include "app/services/HotKeyCenter.h"
#include "app/shell/Application.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/RootView.h"
#include "app/shell/TrayAvailability.h"
#include "platform/QtUserDefaults.h"
#include "platform/desktop/Autostart.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryConfiguration.h"
#include "tests/support/gui/ViewSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace paneprobe {
namespace {

// What the controller asked of the sessions. A session behaves as the real
// ones do: cancelling ends the current one and hands its completion nothing.
struct SessionLog {
    // One start request as the controller made it: its kind, its delay, a copy of the settings and
    // the completion to call when it ends.
    struct Session {
        bool timed = false;
        int delay = 0;
        AppSettings settings;
        InspectionSessions::Completion completion;
        // Set on the first finish, so a completion runs at most once.
        bool finished = false;
    };

    // Entries are appended in start order and never removed, so an index names one start; index 0
    // is the first start since the log was made.
    std::vector<Session> sessions;
    // Index of the running interactive session, or empty when none runs; currentTimed below works
    // the same way for timed sessions.
    std::optional<std::size_t> currentInteractive;
    std::optional<std::size_t> currentTimed;
    // Counts hideHighlightFlash calls only.
    int flashHides = 0;

    // Ends a session as a click or the countdown would.
    void finish(std::size_t index, std::optional<InspectionResult> result) {
        // `at` throws on an index no start produced.
        Session& session = sessions.at(index);
        if (session.finished)
            return;
        session.finished = true;
        // The slots are cleared before the completion runs, so a session that the completion
        // itself starts keeps the slot it has just set.
        if (currentInteractive == index)
            currentInteractive.reset();
        if (currentTimed == index)
            currentTimed.reset();
        // An empty result is how a cancelled session ends.
        session.completion(std::move(result));
    }
};

// Fake backend that only records requests in the shared log and ends sessions through
// SessionLog::finish.
class FakeSessions final : public InspectionSessions {
  public:
    explicit FakeSessions(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}

    void startInteractive(const AppSettings& settings, Completion completion) override {
        // A new interactive start first cancels the running one, whose completion then gets
        // nothing.
        cancelInteractive();
        log_->sessions.push_back({false, 0, settings, std::move(completion)});
        // The entry just pushed is the last one.
        log_->currentInteractive = log_->sessions.size() - 1;
    }
    // Timed starts use their own slot, so starting a timed session leaves a running interactive
    // session alone, and the other way round.
    void startTimed(const AppSettings& settings, int delay, Completion completion) override {
        cancelTimed();
        log_->sessions.push_back({true, delay, settings, std::move(completion)});
        log_->currentTimed = log_->sessions.size() - 1;
    }
    void cancelInteractive() override {
        if (log_->currentInteractive)
            log_->finish(*log_->currentInteractive, std::nullopt);
    }
    void cancelTimed() override {
        if (log_->currentTimed)
            log_->finish(*log_->currentTimed, std::nullopt);
    }
    void hideHighlightFlash() override { ++log_->flashHides; }

  private:
    // Shared with the fixture, so the log survives controller.reset() and the fake it owns.
    std::shared_ptr<SessionLog> log_;
};

// Centred on the primary screen, or at its top-left where it does not fit
// (the offscreen screen is smaller than the main window). The frame's
// margins are unknown until the window shows, so they may shift it.
void expectCentred(const QWidget* window) {
    // Centres the frame on the available area, then clamps its top-left into that area. For
    // example, an 800×600 area at the origin and a 1100×730 frame give a centred top-left of
    // (-150, -65), which is clamped to (0, 0).
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QRect expected(QPoint(), frame.size());
    expected.moveCenter(available.center());
    expected.moveTopLeft(
        {std::max(expected.left(), available.left()), std::max(expected.top(), available.top())});
    // The tolerance on each axis is the frame's extra width and height over the client area; a
    // window with no frame must land exactly.
    const QSize margins = frame.size() - window->size();
    EXPECT_LE(std::abs(frame.left() - expected.left()), margins.width())
        << frame.left() << " " << expected.left();
    EXPECT_LE(std::abs(frame.top() - expected.top()), margins.height())
        << frame.top() << " " << expected.top();
}

class AppControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::useTemporaryConfiguration();
        // The static counter gives every test its own suite name, so settings one test stores
        // cannot reach the next; launch reads the name back from the variable.
        static int suite = 0;
        environment.set("PANEPROBE_DEFAULTS_SUITE", "controller-test-" + std::to_string(++suite));
        // Drops any frame saved by an earlier run so the main window opens at its default place;
        // the restart test relies on the frame being saved again at terminate.
        QtUserDefaults::standard()->removeObject(MainWindow::frameAutosaveName);
        Autostart::unregisterEntry();
        // The probe reads trayAvailable on each call, so a test can change the flag partway
        // through.
        TrayAvailability::setProbe([this] { return trayAvailable; });
    }

    void TearDown() override {
        // The controller goes first, before the hot key is unregistered and before the probe that
        // captures `this` is cleared.
        controller.reset();
        Autostart::unregisterEntry();
        HotKeyCenter::shared().unregister();
        TrayAvailability::setProbe({});
    }

    // Stores the settings, then launches a controller on them.
    void launch(const AppSettings& stored = {}) {
        // Same suite SetUp named, so the controller loads exactly what is saved here.
        auto suite = QtUserDefaults::suite(qgetenv("PANEPROBE_DEFAULTS_SUITE").toStdString());
        SettingsStore(suite).save(stored);
        controller = std::make_unique<AppController>(std::make_unique<FakeSessions>(log));
        // Called in the order the application delivers them, will-finish before did-finish.
        controller->applicationWillFinishLaunching();
        controller->applicationDidFinishLaunching();
    }

    AppModel& model() { return controller->model(); }
    MainWindow* mainWindow() { return controller->mainWindow(); }
    // False when no main window exists at all.
    bool mainWindowVisible() { return mainWindow() && mainWindow()->isVisible(); }

    // Runs the event loop until the interactive start that a request posted has happened.
    void settle() { QCoreApplication::processEvents(); }

    QAction* menuItem(const QString& menu, const QString& title) {
        // Searches every QMenu under the bar, nested submenus such as "Timed Inspection" included,
        // and returns the first item whose text matches exactly.
        for (QMenu* submenu : controller->mainMenu()->findChildren<QMenu*>()) {
            // Titles of the bar's menus carry their mnemonic.
            if (QString(submenu->title()).remove(QLatin1Char('&')) != menu)
                continue;
            for (QAction* action : submenu->actions()) {
                if (action->text() == title)
                    return action;
            }
        }
        // A missing item is a non-fatal failure and yields null, so the caller's own checks then
        // fail.
        ADD_FAILURE() << "no item " << title.toStdString() << " in " << menu.toStdString();
        return nullptr;
    }

    void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        // The key goes to the window only once it is active; a failed ASSERT here returns from
        // this helper alone, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key(key), modifiers);
        settle();
    }

    test::ScopedEnvironment environment;
    // Whether a tray host runs.
    bool trayAvailable = true;
    std::shared_ptr<SessionLog> log = std::make_shared<SessionLog>();
    std::unique_ptr<AppController> controller;
};

TEST_F(AppControllerTest, FirstLaunchOpensTheCentredMainWindowAndNothingElse) {
    // Builds the controller without launch, so nothing is saved into the fresh suite and it starts
    // from defaults.
    controller = std::make_unique<AppController>(std::make_unique<FakeSessions>(log));
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();

    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(controller->menuBar());
    EXPECT_FALSE(HotKeyCenter::shared().isRegistered());
    ASSERT_TRUE(mainWindowVisible());
    EXPECT_EQ(mainWindow()->size(), QSize(1080, 700));
    // At least 860 × 560, more where the layouts need it, within the size it
    // opens with.
    EXPECT_EQ(mainWindow()->minimumSize(),
              MainWindow::minimumContentSize.expandedTo(mainWindow()->minimumSizeHint()));
    // The minimum must also fit inside the 1080×700 size the window opens with.
    EXPECT_TRUE(mainWindow()->minimumSize().width() <= 1080 && mainWindow()->minimumSize().height() <= 700);
    EXPECT_EQ(mainWindow()->windowTitle(), QStringLiteral("Inspect Window"));
    expectCentred(mainWindow());
    EXPECT_FALSE(controller->settingsWindow());
    // The window's menu bar is the controller's main menu.
    EXPECT_EQ(mainWindow()->menuBar(), controller->mainMenu());
}

TEST_F(AppControllerTest, TheTrayAndTheTaskbarFollowTheSettings) {
    AppSettings settings;
    // Icon on and taskbar entry hidden give the accessory policy. Turning the icon off removes the
    // tray controller and brings back the regular policy; turning it on again restores both the
    // tray and the accessory policy.
    settings.showMenuBarIcon = true;
    settings.hideDockIconInMenuBarMode = true;
    launch(settings);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
    ASSERT_TRUE(controller->menuBar());
    MenuBarController* first = controller->menuBar();
    EXPECT_TRUE(first->item());

    model().updateSettings([](AppSettings& s) { s.showMenuBarIcon = false; });
    EXPECT_FALSE(controller->menuBar());
    // Without the tray the taskbar entry must come back, or nothing would reach us.
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);

    model().updateSettings([](AppSettings& s) { s.showMenuBarIcon = true; });
    ASSERT_TRUE(controller->menuBar());
    EXPECT_TRUE(controller->menuBar()->item());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
}

// Without a tray host the icon is kept for a host that starts later, but
// the taskbar entry is what reaches the program.
TEST_F(AppControllerTest, WithoutATrayHostTheTaskbarEntryStays) {
    // Though the settings ask to hide the taskbar entry, the probe reports no host, so the policy
    // stays regular while the tray controller is still made.
    trayAvailable = false;
    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.hideDockIconInMenuBarMode = true;
    launch(settings);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(controller->menuBar());
    EXPECT_TRUE(mainWindowVisible());

    trayAvailable = true;
    // The changed setting is unrelated; any settings update re-runs the check, which now sees a
    // host and switches to accessory.
    model().updateSettings([](AppSettings& s) { s.keepRunningAfterLastWindowClosed = true; });
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
}

// The icon is drawn in the text colour; a theme switch redraws it.
TEST_F(AppControllerTest, TheTrayIconFollowsThePalette) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    launch(settings);
    ASSERT_TRUE(controller->menuBar());
    QSystemTrayIcon* item = controller->menuBar()->item();
    ASSERT_TRUE(item);
    // The window's title bar, drawn in one colour across its middle.
    auto barColour = [item] { return item->icon().pixmap(QSize(18, 18)).toImage().pixelColor(7, 3).rgb(); };

    const QPalette original = QGuiApplication::palette();
    // Red and then white: each palette change must redraw the icon in the new text colour. The
    // original palette is put back afterwards so later tests draw as usual.
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::white)}) {
        QPalette palette = original;
        palette.setColor(QPalette::WindowText, colour);
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        EXPECT_EQ(barColour(), colour.rgb()) << colour.name().toStdString();
    }
    QApplication::setPalette(original);
}

// entryPresent: the autostart entry exists before launch; stored: the saved setting; expected: the
// setting after launch; broadcasts: settingsChanged signals emitted during launch.
struct LoginCase {
    const char* name;
    bool entryPresent;
    bool stored;
    bool expected;
    int broadcasts;
};

class LoginReconciliation : public AppControllerTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginReconciliation, TheSettingFollowsTheSystem) {
    const LoginCase& c = GetParam();
    // The entry is made before the controller exists, so the launch finds it already there.
    if (c.entryPresent) {
        ASSERT_FALSE(Autostart::registerEntry());
    }
    AppSettings settings;
    settings.launchAtLogin = c.stored;
    SettingsStore(QtUserDefaults::suite(qgetenv("PANEPROBE_DEFAULTS_SUITE").toStdString())).save(settings);

    controller = std::make_unique<AppController>(std::make_unique<FakeSessions>(log));
    // The spy is attached after construction but before the launch calls, so it counts only the
    // signals the launch emits. In EnabledButStoredOff, for example, the stored false is replaced
    // by true, giving one broadcast; in Agreeing the values match and nothing is sent.
    QSignalSpy broadcasts(&model(), &AppModel::settingsChanged);
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();

    EXPECT_EQ(model().settings().launchAtLogin, c.expected);
    EXPECT_EQ(broadcasts.count(), c.broadcasts);
    // The reconciled value is also written back to the store.
    EXPECT_EQ(model().store().load().launchAtLogin, c.expected);
    // Only read: the entry is left as it was.
    EXPECT_EQ(Autostart::status() == Autostart::Status::enabled, c.entryPresent);
}

INSTANTIATE_TEST_SUITE_P(States, LoginReconciliation,
                         ::testing::Values(LoginCase{"EnabledButStoredOff", true, false, true, 1},
                                           LoginCase{"AbsentButStoredOn", false, true, false, 1},
                                           LoginCase{"Agreeing", true, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first press hides the main window, hides the flash once and posts the start; the session
// appears only after settle. The second press cancels it: the session is finished with nothing,
// the main window returns and no result is set.
TEST_F(AppControllerTest, TheHotKeyStartsAnInspectionAndThenCancelsIt) {
    launch();
    ASSERT_TRUE(HotKeyCenter::shared().action);
    HotKeyCenter::shared().action();
    EXPECT_TRUE(controller->isInspecting());
    EXPECT_FALSE(mainWindowVisible());
    EXPECT_EQ(log->flashHides, 1);
    // The session starts on a later turn, after the windows are gone.
    EXPECT_TRUE(log->sessions.empty());
    settle();
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_FALSE(log->sessions[0].timed);

    HotKeyCenter::shared().action();
    EXPECT_TRUE(log->sessions[0].finished);
    EXPECT_FALSE(controller->isInspecting());
    EXPECT_TRUE(mainWindowVisible());
    EXPECT_FALSE(model().result());
}

// The interactive start waits for a later turn of the event loop; a cancel
// that comes first wins over it, whichever way it comes.
TEST_F(AppControllerTest, ACancelBeforeTheStartHasBegunWins) {
    // Three ways to cancel before the posted start has run.
    const struct {
        const char* name;
        std::function<void(AppController&)> cancel;
    } cases[] = {
        {"the hot key again", [](AppController&) { HotKeyCenter::shared().action(); }},
        {"a reopen", [](AppController& c) { c.applicationShouldHandleReopen(false); }},
        {"a quit", [](AppController& c) { c.applicationWillTerminate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log per case keeps session indices at 0. The controller is reset at the end of
        // each case, so each launch builds a new one on the same suite.
        log = std::make_shared<SessionLog>();
        launch();
        HotKeyCenter::shared().action();
        ASSERT_TRUE(controller->isInspecting());
        ASSERT_FALSE(mainWindowVisible());
        c.cancel(*controller);
        EXPECT_FALSE(controller->isInspecting());
        EXPECT_TRUE(mainWindowVisible());
        settle();
        // After settle, the posted start must have found the cancel and made no session.
        EXPECT_TRUE(log->sessions.empty()) << "the start went ahead after the cancel";
        EXPECT_FALSE(controller->isInspecting());

        // The next request starts as usual.
        controller->startInspection();
        settle();
        EXPECT_EQ(log->sessions.size(), 1u);
        controller.reset();
    }
}

TEST_F(AppControllerTest, AnInspectionWithAHiddenMainWindowLeavesItHiddenWithoutAResult) {
    launch();
    mainWindow()->close();
    controller->startInspection();
    settle();
    // Ends the only session with nothing, as a user cancel would; the closed main window stays
    // closed.
    log->finish(0, std::nullopt);
    EXPECT_FALSE(mainWindowVisible());
    EXPECT_FALSE(controller->isInspecting());
}

TEST_F(AppControllerTest, AResultIsAcceptedAndShownOnTheInspectSection) {
    launch();
    model().setSection(SidebarSection::about);
    mainWindow()->close();
    controller->startInspection();
    settle();
    InspectionResult result;
    // Finishing with selectedID 9 must set the result, select candidate 9, switch to the inspect
    // section and show the main window, though it was closed before.
    result.selectedID = 9;
    log->finish(0, result);
    EXPECT_EQ(model().result(), result);
    EXPECT_EQ(model().selectedCandidateID(), 9u);
    EXPECT_EQ(model().section(), SidebarSection::inspect);
    EXPECT_TRUE(mainWindowVisible());
}

// A capture that lands while an alert is open would switch the section under
// it; it waits until the alert has closed.
TEST_F(AppControllerTest, AResultWaitsForAnOpenAlert) {
    launch();
    model().setSection(SidebarSection::about);
    // A timed start makes its session at once, so index 0 exists before any settle.
    controller->startTimed(3);
    DetailConfirmation quit;
    quit.messageText = QStringLiteral("Quit Sample?");
    quit.actionTitle = QStringLiteral("Quit");
    QObject context;
    // An alert with no parent window and a local context; the result that arrives while it is open
    // must wait.
    const QPointer<QWidget> alert = DetailDialogs().confirm(quit, nullptr, &context, [](bool) {});
    ASSERT_TRUE(alert);
    InspectionResult result;
    result.selectedID = 9;
    log->finish(0, result);
    settle();
    EXPECT_FALSE(model().result());
    EXPECT_EQ(model().section(), SidebarSection::about);
    // The session is finished, but the controller still counts as inspecting until the deferred
    // result is applied.
    EXPECT_TRUE(controller->isInspecting()) << "nothing else starts meanwhile";

    alert->close();
    settle();
    // Closing the alert and running the loop lets the held result through.
    EXPECT_EQ(model().result(), result);
    EXPECT_EQ(model().section(), SidebarSection::inspect);
    EXPECT_FALSE(controller->isInspecting());
    EXPECT_TRUE(mainWindowVisible());
}

TEST_F(AppControllerTest, ACancelBringsBackEveryWindowTheInspectionHid) {
    // Which windows were open before the inspection, and which one was activated last.
    const struct {
        const char* name;
        bool main;
        bool settings;
        // Activated last before the inspection.
        bool settingsInFront;
    } cases[] = {
        {"both, settings in front", true, true, true},
        {"both, main window in front", true, true, false},
        {"main window alone", true, false, false},
        {"neither", false, false, false},
    };
    // Each case launches anew, then runs an interactive and then a timed inspection on the same
    // controller, cancelling each. Every window that was open must return and the one in front
    // must be active again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        if (!c.main)
            mainWindow()->close();
        if (c.settings)
            controller->showSettings();
        // Only used when the main window is open.
        QWidget* front = c.settingsInFront ? controller->settingsWindow() : mainWindow();
        if (c.main) {
            front->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        }
        // Captured so the checks after the cancel prove the same settings window returned, not a
        // new one.
        QWidget* settingsWindow = controller->settingsWindow();
        for (const bool timed : {false, true}) {
            SCOPED_TRACE(timed ? "timed" : "interactive");
            if (timed)
                controller->startTimed();
            else
                controller->startInspection();
            settle();
            ASSERT_FALSE(mainWindowVisible());
            ASSERT_FALSE(settingsWindow && settingsWindow->isVisible());
            controller->cancelInspection();
            EXPECT_FALSE(controller->isInspecting());
            EXPECT_EQ(mainWindowVisible(), c.main);
            EXPECT_EQ(controller->settingsWindow(), settingsWindow);
            EXPECT_EQ(settingsWindow && settingsWindow->isVisible(), c.settings);
            if (c.main) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(front));
            }
        }
        controller.reset();
    }
}

TEST_F(AppControllerTest, AResultBringsBackEveryWindowTheInspectionHidWithTheMainWindowInFront) {
    // On a result the main window is always shown and activated, even if it had been closed; the
    // settings window comes back only if it was open.
    const struct {
        const char* name;
        bool main;
        bool settings;
    } cases[] = {
        {"both, settings in front", true, true},
        {"settings window alone", false, true},
        {"main window alone", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        if (!c.main)
            mainWindow()->close();
        if (c.settings) {
            controller->showSettings();
            ASSERT_TRUE(QTest::qWaitForWindowActive(controller->settingsWindow()));
        }
        QWidget* settingsWindow = controller->settingsWindow();
        for (const bool timed : {false, true}) {
            SCOPED_TRACE(timed ? "timed" : "interactive");
            if (timed)
                controller->startTimed();
            else
                controller->startInspection();
            settle();
            ASSERT_FALSE(settingsWindow && settingsWindow->isVisible());
            // Finishes the newest session, since the log keeps the earlier ones.
            log->finish(log->sessions.size() - 1, InspectionResult{});
            EXPECT_FALSE(controller->isInspecting());
            EXPECT_TRUE(mainWindowVisible());
            EXPECT_EQ(controller->settingsWindow(), settingsWindow);
            EXPECT_EQ(settingsWindow && settingsWindow->isVisible(), c.settings);
            EXPECT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
        }
        controller.reset();
    }
}

TEST_F(AppControllerTest, ACancelStartedFromTheSettingsWindowAloneShowsItAgain) {
    // The tray icon is off by default: the settings window is all there is.
    launch();
    ASSERT_FALSE(controller->menuBar());
    mainWindow()->close();
    controller->showSettings();
    QWidget* settingsWindow = controller->settingsWindow();
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "interactive");
        if (timed) {
            controller->startTimed();
        } else {
            controller->startInspection();
        }
        settle();
        ASSERT_FALSE(settingsWindow->isVisible());
        controller->cancelInspection();
        EXPECT_FALSE(controller->isInspecting());
        EXPECT_EQ(controller->settingsWindow(), settingsWindow);
        EXPECT_TRUE(settingsWindow->isVisible());
        EXPECT_FALSE(mainWindowVisible());
    }
}

// The bar has the desktop's menus: Alt mnemonics, F11 for full screen, and
// none of the items only the original platform can carry out.
TEST_F(AppControllerTest, TheMenuBarHasMnemonicsAndNoItemsThatCannotWork) {
    launch();
    QMenuBar* bar = controller->mainMenu();
    ASSERT_TRUE(bar);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles.append(action->text());
    // Bar titles keep their & mnemonic marks.
    EXPECT_EQ(titles, (QStringList{"&Paneprobe", "&File", "&Edit", "&View", "&Window", "&Help"}));

    QStringList application;
    // Menu 0 is the application menu; separators are skipped so only item texts are compared.
    for (QAction* action : bar->actions().value(0)->menu()->actions()) {
        if (!action->isSeparator())
            application.append(action->text());
    }
    EXPECT_EQ(application,
              (QStringList{"About Paneprobe", "Settings\u2026", "Hide Paneprobe", "Quit Paneprobe"}));

    // The Window menu says what a Linux desktop says.
    QStringList window;
    for (QAction* action : bar->actions().value(4)->menu()->actions()) {
        if (!action->isSeparator())
            window.append(action->text());
    }
    // Only the first four items of menu 4 are compared; anything after them is not checked.
    EXPECT_EQ(window.mid(0, 4), (QStringList{"Minimize", "Maximize", "Paneprobe", "Bring All to Front"}));

    QAction* fullScreen = menuItem("View", "Enter Full Screen");
    ASSERT_TRUE(fullScreen);
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));

    // Alt and the underlined letter open the menu.
    QMenu* file = bar->actions().value(1)->menu();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    QTest::keyClick(mainWindow(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    file->close();
}

TEST_F(AppControllerTest, ClosingTheSettingsWindowMakesTheNextOneNewAndCentred) {
    launch();
    controller->showSettings();
    // QPointer, because closing is expected to delete this window.
    QPointer<QWidget> first = controller->settingsWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(620, 560));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Settings"));
    // Moved away from the centre so the next window's position shows it was not reused.
    first->move(10, 10);
    first->close();
    // After a close the controller holds no settings window.
    EXPECT_FALSE(controller->settingsWindow());
    controller->showSettings();
    QWidget* second = controller->settingsWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    expectCentred(second);
}

TEST_F(AppControllerTest, WhileBusyEveryStartRequestIsIgnored) {
    AppSettings settings;
    // One interactive session is running. Each of the five requests below must be ignored: no new
    // session, the running one not cancelled, the controller still inspecting.
    settings.showMenuBarIcon = true;
    launch(settings);
    controller->startInspection();
    settle();
    ASSERT_EQ(log->sessions.size(), 1u);

    // The first item is found inside the "Timed Inspection" submenu, since menuItem searches
    // nested menus.
    const std::vector<std::pair<const char*, std::function<void()>>> requests{
        {"File > In 10 Seconds", [&] { test::choose(menuItem("Timed Inspection", "In 10 Seconds")); }},
        {"File > Inspect Window", [&] { test::choose(menuItem("File", "Inspect Window")); }},
        {"tray > Inspect Window", [&] { test::choose(controller->menuBar()->menu()->actions().value(0)); }},
        {"model startTimed", [&] { model().startTimed(std::nullopt); }},
        {"model startInspection timed", [&] { model().startInspection(InspectionMode::timed); }},
    };
    for (const auto& [name, request] : requests) {
        request();
        settle();
        EXPECT_EQ(log->sessions.size(), 1u) << name;
        EXPECT_FALSE(log->sessions[0].finished) << name;
        EXPECT_TRUE(controller->isInspecting()) << name;
    }
}

TEST_F(AppControllerTest, TimedEntriesUseTheirOwnDelayAndStartAtOnce) {
    AppSettings settings;
    // The stored delay of 3 must lose to the entry's own 10 seconds; a timed start makes its
    // session without a settle.
    settings.timedDelaySeconds = 3;
    launch(settings);
    test::choose(menuItem("Timed Inspection", "In 10 Seconds"));
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_TRUE(log->sessions[0].timed);
    EXPECT_EQ(log->sessions[0].delay, 10);
    EXPECT_FALSE(mainWindowVisible());
}

TEST_F(AppControllerTest, FileInspectWindowIsInteractiveWhateverTheDefaultMode) {
    AppSettings settings;
    // File > Inspect Window must stay interactive even when the stored default is timed.
    settings.defaultInspectionMode = InspectionMode::timed;
    launch(settings);
    test::choose(menuItem("File", "Inspect Window"));
    settle();
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_FALSE(log->sessions[0].timed);
}

TEST_F(AppControllerTest, TheTrayInspectUsesTheDefaultModeAndDelay) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.defaultInspectionMode = InspectionMode::timed;
    // The tray's first item follows the stored default mode and delay, so it starts a 3-second
    // timed session.
    settings.timedDelaySeconds = 3;
    launch(settings);
    QAction* inspect = controller->menuBar()->menu()->actions().value(0);
    ASSERT_TRUE(inspect);
    EXPECT_EQ(inspect->text(), QStringLiteral("Inspect Window"));
    test::choose(inspect);
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_TRUE(log->sessions[0].timed);
    EXPECT_EQ(log->sessions[0].delay, 3);
}

TEST_F(AppControllerTest, ViewShortcutsSwitchSectionsAndCtrl4DoesNothing) {
    launch();
    const struct {
        int key;
        SidebarSection section;
    } cases[] = {{Qt::Key_5, SidebarSection::about},     {Qt::Key_4, SidebarSection::about},
                 {Qt::Key_2, SidebarSection::windows},   {Qt::Key_3, SidebarSection::processes},
                 {Qt::Key_4, SidebarSection::processes}, {Qt::Key_1, SidebarSection::inspect}};
    for (const auto& c : cases) {
        press(mainWindow(), c.key);
        EXPECT_EQ(model().section(), c.section) << c.key;
    }
}

TEST_F(AppControllerTest, ShortcutsWorkWhileOnlyTheSettingsWindowIsOpen) {
    launch();
    mainWindow()->close();
    controller->showSettings();
    // Ctrl+5 from the settings window must reopen the main window on the about section.
    press(controller->settingsWindow(), Qt::Key_5);
    EXPECT_TRUE(mainWindowVisible());
    EXPECT_EQ(model().section(), SidebarSection::about);

    // And Ctrl+W closes the window that has the keys, not the main one.
    controller->showSettings();
    // Ctrl+W closes the settings window, which has the keys, and the main window stays open.
    press(controller->settingsWindow(), Qt::Key_W);
    EXPECT_FALSE(controller->settingsWindow());
    EXPECT_TRUE(mainWindowVisible());
}

TEST_F(AppControllerTest, WindowMenuReopensAClosedMainWindowOnItsSection) {
    launch();
    model().setSection(SidebarSection::processes);
    MainWindow* window = mainWindow();
    window->close();
    // Closing kept the main window object, so the Window menu brings back the same one on the
    // section it had.
    test::choose(menuItem("Window", "Paneprobe"));
    EXPECT_EQ(mainWindow(), window);
    EXPECT_TRUE(mainWindowVisible());
    EXPECT_EQ(model().section(), SidebarSection::processes);
}

// quits is the expected answer to whether the application should terminate after its last window
// closes.
struct LastWindowCase {
    const char* name;
    bool keepRunning;
    bool inspecting;
    bool quits;
};

class LastWindowRule : public AppControllerTest, public ::testing::WithParamInterface<LastWindowCase> {};

TEST_P(LastWindowRule, QuitsOnlyWhenAllowedAndIdle) {
    const LastWindowCase& c = GetParam();
    AppSettings settings;
    settings.keepRunningAfterLastWindowClosed = c.keepRunning;
    launch(settings);
    // A timed start makes the controller inspecting at once, so the question is asked
    // mid-inspection.
    if (c.inspecting)
        controller->startTimed(5);
    EXPECT_EQ(controller->applicationShouldTerminateAfterLastWindowClosed(), c.quits);
}

// The answer is true only when the settings allow quitting and no inspection runs.
INSTANTIATE_TEST_SUITE_P(Cases, LastWindowRule,
                         ::testing::Values(LastWindowCase{"Idle", false, false, true},
                                           LastWindowCase{"Inspecting", false, true, false},
                                           LastWindowCase{"KeepRunning", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppControllerTest, ReopenCancelsARunningInspectionAndShowsTheMainWindow) {
    launch();
    mainWindow()->close();
    // A timed start makes its session at once, so there is one to cancel. Reopen must report it
    // handled the request, cancel the session and show the main window.
    controller->startTimed();
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_TRUE(controller->applicationShouldHandleReopen(false));
    EXPECT_TRUE(log->sessions[0].finished);
    EXPECT_FALSE(controller->isInspecting());
    EXPECT_TRUE(mainWindowVisible());
}

TEST_F(AppControllerTest, QuittingDuringATimedCaptureTidiesUp) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.globalShortcutEnabled = true;
    launch(settings);
    controller->startTimed();
    // Baseline, because starting an inspection may itself hide the flash; terminating must hide it
    // at least once more.
    const int flashHides = log->flashHides;
    controller->applicationWillTerminate();
    EXPECT_TRUE(log->sessions.at(0).finished);
    EXPECT_FALSE(model().result());
    EXPECT_GT(log->flashHides, flashHides);
    EXPECT_FALSE(HotKeyCenter::shared().isRegistered());
    // The tray controller remains, but its icon is gone after terminate.
    ASSERT_TRUE(controller->menuBar());
    EXPECT_FALSE(controller->menuBar()->item());
}

TEST_F(AppControllerTest, TheMainWindowFrameSurvivesARestart) {
    launch();
    // The frame is saved at terminate. Both launches use the same suite, and SetUp cleared the
    // saved frame only at the start, so the second launch reads what the first one wrote.
    const QRect frame(130, 90, 900, 610);
    mainWindow()->setGeometry(frame);
    controller->applicationWillTerminate();
    controller.reset();

    launch();
    ASSERT_TRUE(mainWindow());
    EXPECT_EQ(mainWindow()->geometry(), frame);
}

} // namespace
} // namespace paneprobe
