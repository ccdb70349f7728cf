/*
 * Tests the shortcut recorder on the Inspection tab of the settings. Each test starts from a model
 * whose global shortcut is on and holds `previous`, with the write count at 0. The tabs window
 * carries an application-wide Ctrl+Q action that counts its triggers, and a separate line edit
 * stands in for another window. The parameterised suites check two things: which presses record
 * (exactly one save) and which are ignored or refused (no save). They also check that every way of
 * stopping keeps the old shortcut. The other tests check that the key filter dies with the view,
 * that the toggle ends recording, and that the conflict label follows HotKeyCenter.
 */
#include "app/services/HotKeyCenter.h"
#include "app/services/Wording.h"
#include "app/shell/InspectionSettings.h"
#include "app/shell/SettingsTabs.h"
#include "app/ui/TextLabel.h"
#include "tests/shell/unit/SettingsViewsSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <string>

namespace paneprobe {
namespace {

// The cases below show how Qt modifiers map onto these masks. Control becomes `cmd`, Alt becomes
// `option` and Meta (Super) becomes `control`. So Ctrl+Alt+J is stored as `cmd | option`, and
// Super+F5 as `control` alone.
constexpr std::uint32_t cmd = HotKeySpec::commandMask;
constexpr std::uint32_t option = HotKeySpec::optionMask;
constexpr std::uint32_t control = HotKeySpec::controlMask;

// The stored shortcut each test starts with. Ignored or refused presses, and every stop cause,
// must leave it unchanged and unsaved.
const HotKeySpec previous{0x28, cmd | option, "\u2325\u2318K"};

// The settings tabs on the Inspection tab with the shortcut on, a Ctrl+Q
// item on their window, and a text field in another window.
class ShortcutRecorderTest : public test::SettingsViewTest {
  protected:
    // The model must exist before SettingsTabs, which takes it by reference. Index 1 is assumed to
    // hold InspectionSettings, so the static_cast depends on the tab order.
    ShortcutRecorderTest() {
        AppSettings settings;
        settings.globalShortcutEnabled = true;
        settings.globalShortcut = previous;
        makeModel(settings);
        tabs = std::make_unique<SettingsTabs>(*model);
        tabs->tabs()->setCurrentIndex(1);
        inspection = static_cast<InspectionSettings*>(tabs->tabs()->currentWidget());
        // A recorded press must not trigger this action, so a quit count of 0 after a press shows
        // the recorder swallowed it.
        quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        // Like Quit, it works from every window of the application.
        quit.setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(&quit, &QAction::triggered, [this] { ++quits; });
        // Added to the tabs window, so the shortcut belongs to that window and still fires from
        // the field through its application context.
        tabs->addAction(&quit);
        field.show();
        tabs->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&field));
        // The settings window is activated last, so keys sent to the record button go to it and
        // not to the field.
        tabs->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
    }

    // A click both starts recording and starts monitoring keys; the button's text changes to the
    // prompt as proof.
    void startRecording() {
        inspection->recordButton()->click();
        ASSERT_TRUE(inspection->isRecording());
        ASSERT_TRUE(inspection->isMonitoring());
        ASSERT_EQ(inspection->recordButton()->text(), QStringLiteral("Press keys\u2026"));
    }

    // Shared by every path that ends recording: the state is cleared, the model holds `shortcut`,
    // and the button shows Qt's wording of it.
    void expectStopped(const HotKeySpec& shortcut) {
        EXPECT_FALSE(inspection->isRecording());
        EXPECT_FALSE(inspection->isMonitoring());
        EXPECT_EQ(model->settings().globalShortcut, shortcut);
        // Shown as Qt writes the key sequence, not in the stored glyphs.
        EXPECT_EQ(inspection->recordButton()->text(), Wording::keyText(shortcut));
        EXPECT_FALSE(inspection->recordButton()->text().contains(QChar(u'\u2318')));
        // Keys reach the windows again.
        field.clear();
        QTest::keyClick(&field, Qt::Key_X);
        EXPECT_EQ(field.text(), QStringLiteral("x"));
    }

    std::unique_ptr<SettingsTabs> tabs;
    InspectionSettings* inspection = nullptr;
    QAction quit;
    int quits = 0;
    QLineEdit field;
};

// The baseline: Ctrl+Q from the field reaches the action once.
TEST_F(ShortcutRecorderTest, WithoutRecordingCtrlQReachesItsMenuItem) {
    // The check below that the recorder takes Ctrl+Q means something only
    // if the same press triggers the item otherwise.
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Absent: the press is ignored and recording goes on.
    std::optional<HotKeySpec> recorded;
    // Refused with an explanation; recording goes on.
    bool refused = false;
};

class RecordedKeyTest : public ShortcutRecorderTest, public ::testing::WithParamInterface<KeyCase> {};

// Keys go to the record button while recording. With no `recorded` value, recording goes on, the
// model keeps `previous` and nothing is saved. Otherwise there is exactly one save, and the stored
// value matches.
TEST_P(RecordedKeyTest, OnlyPressesWithCtrlAltOrSuperRecord) {
    const KeyCase& c = GetParam();
    startRecording();
    QTest::keyClick(inspection->recordButton(), c.key, c.modifiers);
    EXPECT_EQ(quits, 0);
    // `isVisibleTo` checks the label against the tabs window, so the check does not depend on
    // whether the window manager has it mapped.
    EXPECT_EQ(inspection->refusalLabel()->isVisibleTo(tabs.get()), c.refused);
    if (!c.recorded) {
        EXPECT_TRUE(inspection->isRecording());
        EXPECT_EQ(model->settings().globalShortcut, previous);
        EXPECT_EQ(defaults->saves, 0);
        return;
    }
    EXPECT_EQ(defaults->saves, 1);
    expectStopped(*c.recorded);
    EXPECT_EQ(stored().globalShortcut, *c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordedKeyTest,
    ::testing::Values(
        KeyCase{"PlainLetter", Qt::Key_A, {}, std::nullopt},
        KeyCase{"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, std::nullopt},
        KeyCase{"ModifierAlone", Qt::Key_Control, Qt::ControlModifier, std::nullopt},
        KeyCase{"CtrlAltLetter", Qt::Key_J, Qt::ControlModifier | Qt::AltModifier,
                HotKeySpec{0x26, cmd | option, "\u2325\u2318J"}},
        KeyCase{"SuperAltCtrlLetter", Qt::Key_J, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier,
                HotKeySpec{0x26, control | option | cmd, "\u2303\u2325\u2318J"}},
        KeyCase{"CtrlQIsRefusedAndDoesNotQuit", Qt::Key_Q, Qt::ControlModifier, std::nullopt, true},
        KeyCase{"CtrlCIsRefused", Qt::Key_C, Qt::ControlModifier, std::nullopt, true},
        KeyCase{"CtrlAltQRecords", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier,
                HotKeySpec{0x0C, cmd | option, "\u2325\u2318Q"}},
        KeyCase{"SuperFunctionKey", Qt::Key_F5, Qt::MetaModifier, HotKeySpec{96, control, "\u2303F5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case ends recording in its own way: the key, focus, the button, the tab, or closing the
// window.
struct StopCase {
    const char* name;
    std::function<void(SettingsTabs& tabs, InspectionSettings& inspection, QLineEdit& field)> stop;
};

class StopTest : public ShortcutRecorderTest, public ::testing::WithParamInterface<StopCase> {};

// Every stop cause keeps the old shortcut and writes nothing.
TEST_P(StopTest, StopsAndKeepsTheShortcut) {
    startRecording();
    GetParam().stop(*tabs, *inspection, field);
    expectStopped(previous);
    EXPECT_EQ(defaults->saves, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StopTest,
    ::testing::Values(
        StopCase{"Escape", [](SettingsTabs&, InspectionSettings& inspection,
                              QLineEdit&) { QTest::keyClick(inspection.recordButton(), Qt::Key_Escape); }},
        StopCase{"OtherWindowActivated",
                 [](SettingsTabs&, InspectionSettings&, QLineEdit& field) {
                     // Activating another application window counts as leaving the recorder.
                     field.activateWindow();
                     EXPECT_TRUE(QTest::qWaitForWindowActive(&field));
                 }},
        StopCase{"SecondClick", [](SettingsTabs&, InspectionSettings& inspection,
                                   QLineEdit&) { inspection.recordButton()->click(); }},
        StopCase{"OtherTab", [](SettingsTabs& tabs, InspectionSettings&,
                                QLineEdit&) { tabs.tabs()->setCurrentIndex(0); }},
        StopCase{"WindowClosed", [](SettingsTabs& tabs, InspectionSettings&, QLineEdit&) { tabs.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Destroying the view mid-recording must remove its key filter; otherwise the field's X would be
// swallowed.
TEST_F(ShortcutRecorderTest, TheFilterGoesWithTheView) {
    startRecording();
    tabs.reset();
    QTest::keyClick(&field, Qt::Key_X);
    EXPECT_EQ(field.text(), QStringLiteral("x"));
}

TEST_F(ShortcutRecorderTest, TurningTheShortcutOffDisablesItsButtonsAndEndsRecording) {
    startRecording();
    // Unchecking the shortcut's toggle disables both buttons and ends recording as a stop does.
    test::withText<QAbstractButton>(inspection, "Global inspection shortcut")->click();
    EXPECT_FALSE(inspection->recordButton()->isEnabled());
    EXPECT_FALSE(inspection->resetButton()->isEnabled());
    expectStopped(previous);
}

TEST_F(ShortcutRecorderTest, TheConflictTextFollowsTheLastRegistration) {
    TextLabel* conflict = inspection->conflictLabel();
    EXPECT_EQ(conflict->text(),
              QStringLiteral("This shortcut is used by another app or by the desktop. Choose another one."));
    EXPECT_EQ(conflict->tone(), TextTone::critical);
    // Without an X server every registration fails, as a held key would.
    HotKeyCenter::shared().register_(previous);
    ASSERT_NE(HotKeyCenter::shared().lastError(), 0);
    // Setting the unchanged settings makes the view re-read the registration result. The events
    // are then processed so the label's update lands before the check.
    model->setSettings(model->settings());
    QCoreApplication::processEvents();
    EXPECT_TRUE(conflict->isVisible());

    // With the shortcut off there is nothing to report, whatever the last error.
    test::withText<QAbstractButton>(inspection, "Global inspection shortcut")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(conflict->isVisible());
    // Unregisters so the shared center does not carry this registration into later tests.
    HotKeyCenter::shared().unregister();
}

} // namespace
} // namespace paneprobe
