// The settings views in the program's own controller, on a real X server:
// a shortcut another client holds, and keys pressed as a user presses them.
#include "app/services/HotKeyCenter.h"
#include "app/shell/AppController.h"
#include "app/shell/InspectionSettings.h"
#include "app/shell/SettingsTabs.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/TextLabel.h"
#include "platform/QtUserDefaults.h"
#include "platform/x11/XKeyboard.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace paneprobe {
namespace {

// ⌃⌥⌘K: Super, Alt and Ctrl with K.
const HotKeySpec heldShortcut{
    0x28, HotKeySpec::controlMask | HotKeySpec::optionMask | HotKeySpec::commandMask, "\u2303\u2325\u2318K"};

// The search field of the section the main window shows.
QLineEdit* shownFindField(QWidget& main) {
    QLineEdit* field = nullptr;
    for (QLineEdit* candidate : main.findChildren<QLineEdit*>()) {
        if (candidate->property(BrowserChrome::findFieldProperty).toBool() && candidate->isVisible())
            field = candidate;
    }
    return field;
}

class SettingsOnXTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(other.ok());
        environment.set("XDG_CONFIG_HOME", config.path().toStdString());
        environment.set("PANEPROBE_DEFAULTS_SUITE", "settings-on-x");
    }

    void TearDown() override {
        controller.reset();
        HotKeyCenter::shared().unregister();
    }

    // Launches the controller on these settings and opens the settings window
    // on its Inspection tab.
    void launchWithSettingsWindow(const AppSettings& settings) {
        SettingsStore(QtUserDefaults::suite("settings-on-x")).save(settings);
        controller = std::make_unique<AppController>();
        controller->applicationWillFinishLaunching();
        controller->applicationDidFinishLaunching();
        controller->showSettings();
        QWidget* window = controller->settingsWindow();
        ASSERT_TRUE(window);
        auto* tabs = window->findChild<SettingsTabs*>();
        ASSERT_TRUE(tabs);
        tabs->tabs()->setCurrentIndex(1);
        inspection = qobject_cast<InspectionSettings*>(tabs->tabs()->currentWidget());
        ASSERT_TRUE(inspection);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Another client takes the key with these modifiers, as a desktop's own
    // shortcut would.
    void holdInOtherClient(const HotKeySpec& spec) {
        xcb_connection_t* c = other.connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, *XKeyboard::keysym(spec.keyCode));
        xcb_key_symbols_free(symbols);
        ASSERT_TRUE(codes);
        const xcb_keycode_t keycode = codes[0];
        free(codes);
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, other.root(), XKeyboard::modifierMask(spec.modifiers), keycode,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        ASSERT_FALSE(error);
    }

    QTemporaryDir config;
    test::ScopedEnvironment environment;
    test::XTestClient other;
    std::unique_ptr<AppController> controller;
    InspectionSettings* inspection = nullptr;
};

TEST_F(SettingsOnXTest, AShortcutAnotherClientHoldsShowsTheConflictUntilResetRegistersTheStandardOne) {
    holdInOtherClient(heldShortcut);
    AppSettings settings;
    settings.globalShortcutEnabled = true;
    settings.globalShortcut = heldShortcut;
    launchWithSettingsWindow(settings);
    ASSERT_EQ(HotKeyCenter::shared().lastError(), XGrabs::hotKeyExists);

    TextLabel* conflict = inspection->conflictLabel();
    EXPECT_TRUE(conflict->isVisible());
    EXPECT_EQ(conflict->text(),
              QStringLiteral("This shortcut is used by another app or by the desktop. Choose another one."));
    EXPECT_EQ(inspection->recordButton()->text(), QStringLiteral("Meta+Ctrl+Alt+K"));

    inspection->resetButton()->click();
    EXPECT_EQ(controller->model().settings().globalShortcut, HotKeySpec::standard());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !conflict->isVisible(); }, 5000));
    EXPECT_EQ(HotKeyCenter::shared().lastError(), 0);
    EXPECT_TRUE(HotKeyCenter::shared().isRegistered());
    EXPECT_EQ(inspection->recordButton()->text(), QStringLiteral("Meta+Ctrl+Alt+W"));
}

TEST_F(SettingsOnXTest, KeysTypedOnTheKeyboardRecordAndStandardKeysAreRefused) {
    AppSettings settings;
    settings.globalShortcutEnabled = true;
    launchWithSettingsWindow(settings);
    QAction* quit = nullptr;
    for (QAction* action : controller->mainMenu()->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Quit Paneprobe"))
            quit = action;
    }
    ASSERT_TRUE(quit);
    QSignalSpy quits(quit, &QAction::triggered);

    inspection->recordButton()->click();
    ASSERT_TRUE(inspection->isRecording());
    // A plain letter and a shifted one are passed over; Escape then stops
    // with nothing recorded.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "a", "shift+b", "Escape"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inspection->isRecording(); }, 5000));
    EXPECT_EQ(controller->model().settings().globalShortcut, HotKeySpec::standard());

    // Ctrl with a letter every application uses is refused, says why, and
    // does nothing else (Ctrl+W closes no window, Ctrl+Q quits nothing).
    inspection->recordButton()->click();
    for (const char* key : {"c", "v", "x", "z", "a", "q", "w"}) {
        SCOPED_TRACE(key);
        const QString keys = QStringLiteral("ctrl+") + QLatin1String(key);
        ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0);
        const QString text = QStringLiteral("Ctrl+") + QString::fromLatin1(key).toUpper();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return inspection->refusalLabel()->text().startsWith(text); }, 5000));
        EXPECT_TRUE(inspection->refusalLabel()->isVisible());
        EXPECT_TRUE(inspection->isRecording());
        EXPECT_EQ(controller->model().settings().globalShortcut, HotKeySpec::standard());
        ASSERT_TRUE(controller->settingsWindow());
        EXPECT_TRUE(controller->settingsWindow()->isVisible());
    }
    EXPECT_EQ(quits.count(), 0);

    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+q"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inspection->isRecording(); }, 5000));
    EXPECT_EQ(controller->model().settings().globalShortcut,
              (HotKeySpec{0x0C, HotKeySpec::commandMask | HotKeySpec::optionMask, "\u2325\u2318Q"}));
    EXPECT_FALSE(inspection->refusalLabel()->isVisible());
    EXPECT_EQ(quits.count(), 0);
    // The controller registered what was recorded.
    EXPECT_TRUE(HotKeyCenter::shared().isRegistered());
}

TEST_F(SettingsOnXTest, TheRecorderHearsOnlyItsOwnWindowAndStopsWhenItIsLeft) {
    AppSettings settings;
    settings.globalShortcutEnabled = true;
    launchWithSettingsWindow(settings);
    inspection->recordButton()->click();
    ASSERT_TRUE(inspection->isRecording());

    // The main window's search field, with the keys a user types there.
    controller->showMainWindow(SidebarSection::windows);
    QWidget* main = controller->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_FALSE(inspection->isRecording());
    QLineEdit* field = shownFindField(*main);
    ASSERT_TRUE(field);
    field->setFocus();
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "xterm"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("xterm"); }, 5000));
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+a", "ctrl+c", "ctrl+alt+j"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->selectedText() == QStringLiteral("xterm"); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->model().settings().globalShortcut, HotKeySpec::standard());
    EXPECT_EQ(inspection->recordButton()->text(), QStringLiteral("Meta+Ctrl+Alt+W"));
}

// Recording begun while the Settings window is not the active one (a click
// that did not raise it): what is typed into the main window stays there.
TEST_F(SettingsOnXTest, TheRecorderIgnoresKeysTypedIntoAnotherWindow) {
    AppSettings settings;
    settings.globalShortcutEnabled = true;
    launchWithSettingsWindow(settings);
    controller->showMainWindow(SidebarSection::windows);
    QWidget* main = controller->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QWidget* settingsWindow = controller->settingsWindow();
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(settingsWindow->isVisible());
    inspection->recordButton()->click();
    ASSERT_TRUE(inspection->isRecording());
    ASSERT_FALSE(settingsWindow->isActiveWindow());

    QLineEdit* field = shownFindField(*main);
    ASSERT_TRUE(field);
    field->setFocus();
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "xterm"}), 0);
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+j", "ctrl+shift+F5"}), 0);
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "1"}), 0);
    // The last key has reached the field: so have the ones before it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("xterm1"); }, 5000))
        << field->text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->isActiveWindow());
    EXPECT_EQ(controller->model().settings().globalShortcut, HotKeySpec::standard());
}

// Another instance of the user (on another display) changes the settings
// file: the program's open Settings window follows each change, the second
// written in place into the file the first one's rename made.
TEST_F(SettingsOnXTest, TheOpenSettingsWindowFollowsTheChangesOfAnotherProcess) {
    launchWithSettingsWindow(AppSettings{});
    const QString file = QtUserDefaults::suite("settings-on-x")->fileName();
    QSlider* thickness = inspection->thicknessSlider();
    ASSERT_EQ(thickness->value(), 3);

    // Written by a store of the same kind beside it, then put in place by
    // another process.
    const QString written = config.filePath(QStringLiteral("written.conf"));
    auto storeFromAnotherProcess = [&](double highlightThickness, const char* command) {
        AppSettings changed = controller->model().settings();
        changed.highlightThickness = highlightThickness;
        QFile::remove(written);
        SettingsStore(std::make_shared<QtUserDefaults>(written)).save(changed);
        return QProcess::execute(QString::fromLatin1(command), {written, file}) == 0;
    };
    // mv renames over the file; cp writes into it.
    ASSERT_TRUE(storeFromAnotherProcess(6, "mv"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thickness->value() == 6; }, 10000));
    EXPECT_EQ(inspection->thicknessLabel()->text(), QStringLiteral("6 px"));
    ASSERT_TRUE(storeFromAnotherProcess(2, "cp"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thickness->value() == 2; }, 10000));
    EXPECT_EQ(controller->model().settings().highlightThickness, 2.0);
    EXPECT_EQ(SettingsStore(QtUserDefaults::suite("settings-on-x")).load().highlightThickness, 2.0);
}

} // namespace
} // namespace paneprobe
