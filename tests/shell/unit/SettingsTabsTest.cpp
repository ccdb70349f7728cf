/*
 * Tests the settings tabs and their pages against an AppModel whose settings go through the test
 * defaults of SettingsViewTest, which count every save. makeTabs seeds the stored settings, builds
 * the model and shows the tabs, and tab() brings a page forward by its label. A table of
 * ControlCase entries drives each control once and checks that exactly its field changed and that
 * a single save occurred. The remaining tests cover the picker entries, the thickness slider, two
 * copies of the tabs sharing one model, another instance writing the shared file, the General
 * tab's tray and launch-at-login rules, and the confirmed reset on the Advanced tab.
 */
#include "app/shell/SettingsTabs.h"
#include "app/services/LoginItemService.h"
#include "app/shell/AdvancedSettings.h"
#include "app/shell/GeneralSettings.h"
#include "app/shell/InspectionSettings.h"
#include "app/shell/TrayAvailability.h"
#include "app/ui/TextLabel.h"
#include "platform/QtUserDefaults.h"
#include "platform/desktop/Autostart.h"
#include "tests/shell/unit/SettingsViewsSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <functional>
#include <string>

namespace paneprobe {
namespace {

using test::pick;
using test::picker;
using test::withText;

class SettingsTabsTest : public test::SettingsViewTest {
  protected:
    // makeModel runs first because the tabs keep a reference to *model. The window must be exposed
    // before the visibility checks and key clicks act on it.
    SettingsTabs& makeTabs(const AppSettings& stored = {}) {
        makeModel(stored);
        tabs = std::make_unique<SettingsTabs>(*model);
        tabs->resize(620, 560);
        tabs->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
        return *tabs;
    }

    // Makes the matching tab current as well, so that its page is shown and isVisible checks and
    // key events work on it. When no label matches, it records a failure and returns null.
    QWidget* tab(const QString& label) const {
        QTabWidget* widget = tabs->tabs();
        for (int i = 0; i < widget->count(); ++i) {
            if (widget->tabText(i) == label) {
                widget->setCurrentIndex(i);
                return widget->widget(i);
            }
        }
        ADD_FAILURE() << "no tab " << label.toStdString();
        return nullptr;
    }

    std::unique_ptr<SettingsTabs> tabs;
};

TEST_F(SettingsTabsTest, FiveTabsInOrder) {
    // Every tab must carry an icon; the index is streamed so a failure names the tab.
    makeTabs();
    QStringList labels;
    for (int i = 0; i < tabs->tabs()->count(); ++i) {
        labels << tabs->tabs()->tabText(i);
        EXPECT_FALSE(tabs->tabs()->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(labels, (QStringList{"General", "Inspection", "Advanced", "Permissions", "About"}));
}

// What a user does to one control, and the one field it must change.
struct ControlCase {
    // Used as the suffix of the parameterised test name, so each name must be unique.
    const char* name;
    const char* tab;
    // Acts on the page of the named tab, as a user would.
    std::function<void(QWidget* tab)> use;
    // Applies to the expected settings the one change the control should cause.
    std::function<void(AppSettings&)> change;
    // Seeds the starting settings when a control needs a precondition. The default does nothing.
    std::function<void(AppSettings&)> before = [](AppSettings&) {};
};

void click(QWidget* tab, const char* text) {
    // Finds the button by its exact text and clicks it.
    withText<QAbstractButton>(tab, QString::fromUtf8(text))->click();
}

std::function<void(QWidget*)> clicking(const char* text) {
    // Only the pointer is captured, which holds because every caller passes a string literal.
    return [text](QWidget* tab) { click(tab, text); };
}

std::function<void(QWidget*)> picking(const char* label, const char* entry) {
    return [label, entry](QWidget* tab) {
        pick(picker(tab, QString::fromUtf8(label)), QString::fromUtf8(entry));
    };
}

// Every row names its control by its visible text and expects one field to change. HideDockIcon
// starts with the tray icon on because its checkbox is disabled otherwise. Thickness expects 8
// because End moves the slider to its maximum.
const ControlCase controlCases[] = {
    {"MenuBarIcon", "General", clicking("Show tray icon"), [](AppSettings& s) { s.showMenuBarIcon = true; }},
    {"HideDockIcon", "General", clicking("Hide taskbar entry while the tray icon is shown"),
     [](AppSettings& s) { s.hideDockIconInMenuBarMode = true; },
     [](AppSettings& s) { s.showMenuBarIcon = true; }},
    {"KeepRunning", "General", clicking("Keep running after closing the main window"),
     [](AppSettings& s) { s.keepRunningAfterLastWindowClosed = true; }},
    {"DefaultMode", "Inspection", picking("Default mode", "Timed capture"),
     [](AppSettings& s) { s.defaultInspectionMode = InspectionMode::timed; }},
    {"Delay", "Inspection", picking("Timed capture delay", "10 seconds"),
     [](AppSettings& s) { s.timedDelaySeconds = 10; }},
    {"Suggest", "Inspection", picking("Suggest", "Smallest window"),
     [](AppSettings& s) { s.rankingPreference = RankingPreference::smallest; }},
    {"FloatingInfo", "Inspection", clicking("Show floating information while inspecting"),
     [](AppSettings& s) { s.showFloatingInfo = false; }},
    {"Colour", "Inspection", picking("Colour", "Green"),
     [](AppSettings& s) { s.highlightColor = HighlightColor::green; }},
    {"Thickness", "Inspection",
     [](QWidget* tab) {
         // The page of the Inspection tab is an InspectionSettings, which exposes the slider
         // directly.
         QTest::keyClick(static_cast<InspectionSettings*>(tab)->thicknessSlider(), Qt::Key_End);
     },
     [](AppSettings& s) { s.highlightThickness = 8; }},
    {"SystemWindows", "Inspection", clicking("System windows (panels, taskbar, desktop\u2026)"),
     [](AppSettings& s) { s.includeSystemWindows = false; }},
    {"TransparentWindows", "Inspection", clicking("Transparent windows"),
     [](AppSettings& s) { s.includeTransparentWindows = false; }},
    {"DesktopElements", "Inspection", clicking("Desktop elements (wallpaper, desktop icons)"),
     [](AppSettings& s) { s.includeDesktopElements = true; }},
    {"GlobalShortcut", "Inspection", clicking("Global inspection shortcut"),
     [](AppSettings& s) { s.globalShortcutEnabled = true; }},
    {"ResetShortcut", "Inspection", clicking("Reset"),
     [](AppSettings& s) { s.globalShortcut = HotKeySpec::standard(); },
     [](AppSettings& s) {
         // ResetShortcut starts from an enabled shortcut that differs from the standard one, so
         // that Reset has something to change.
         s.globalShortcutEnabled = true;
         s.globalShortcut = {40, HotKeySpec::commandMask | HotKeySpec::optionMask, "\u2325\u2318K"};
     }},
    {"RefreshInterval", "Advanced", picking("Automatic refresh interval", "10 s"),
     [](AppSettings& s) { s.autoRefreshInterval = 10.0; }},
    {"AdvancedProperties", "Advanced", clicking("Show advanced diagnostic properties"),
     [](AppSettings& s) { s.showAdvancedProperties = true; }},
    {"ExportFormat", "Advanced", picking("Default export format", "JSON"),
     [](AppSettings& s) { s.defaultExportFormat = ReportFormat::json; }},
    {"Redact", "Advanced", clicking("Redact personal information in copies and exports"),
     [](AppSettings& s) { s.redactSensitiveData = false; }},
};

class ControlTest : public SettingsTabsTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, ChangesExactlyItsFieldAndSavesOnce) {
    // The expected settings are the starting settings with only the case's change applied.
    const ControlCase& c = GetParam();
    AppSettings initial;
    c.before(initial);
    makeTabs(initial);
    AppSettings expected = initial;
    c.change(expected);
    // Guards against a case whose change equals its starting state, which would let the test pass
    // without the control doing anything.
    ASSERT_NE(expected, initial);

    c.use(tab(QString::fromUtf8(c.tab)));
    // The change must reach the live model and the stored copy, with exactly one save.
    EXPECT_EQ(model->settings(), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(defaults->saves, 1);
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlTest, ::testing::ValuesIn(controlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTabsTest, PickerEntriesReadAsTheirValues) {
    makeTabs();
    // Gives an empty list for a null box, so a missing picker fails the comparison instead of
    // crashing.
    auto entries = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; box && i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QWidget* inspection = tab("Inspection");
    EXPECT_EQ(entries(picker(inspection, "Default mode")), (QStringList{"Point and click", "Timed capture"}));
    EXPECT_EQ(entries(picker(inspection, "Timed capture delay")),
              (QStringList{"3 seconds", "5 seconds", "10 seconds"}));
    EXPECT_EQ(entries(picker(inspection, "Suggest")),
              (QStringList{"Balanced (recommended)", "Front-most window", "Smallest window"}));
    EXPECT_EQ(
        picker(inspection, "Suggest")->toolTip(),
        QStringLiteral(
            "How Paneprobe picks the suggested window. Every window under the pointer is always listed."));
    QComboBox* colours = picker(inspection, "Colour");
    EXPECT_EQ(entries(colours),
              (QStringList{"Kelpforge violet", "System accent colour", "Red", "Orange", "Green", "Blue"}));
    // Each entry leads with a dot of its colour.
    for (int i = 0; colours && i < colours->count(); ++i)
        EXPECT_FALSE(colours->itemIcon(i).isNull()) << i;
    QWidget* advanced = tab("Advanced");
    EXPECT_EQ(entries(picker(advanced, "Automatic refresh interval")),
              (QStringList{"1 s", "2 s", "5 s", "10 s"}));
    EXPECT_EQ(entries(picker(advanced, "Default export format")),
              (QStringList{"Plain text", "Markdown", "JSON"}));
}

// The slider covers whole points from 1 to 8.
TEST_F(SettingsTabsTest, TheThicknessSliderGivesWholePointsFromOneToEight) {
    AppSettings initial;
    initial.highlightThickness = 2.5;
    makeTabs(initial);
    auto* inspection = static_cast<InspectionSettings*>(tab("Inspection"));
    QSlider* slider = inspection->thicknessSlider();
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 8);
    // A stored fraction shows as a whole number and is not rewritten by showing it.
    EXPECT_EQ(inspection->thicknessLabel()->text(), QStringLiteral("3 px"));
    EXPECT_EQ(defaults->saves, 0);

    // Home gives the minimum of 1. Left at the minimum keeps 1. Right steps to 2. End and then
    // Right stay at 8.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(model->settings().highlightThickness, 1.0);
    EXPECT_EQ(inspection->thicknessLabel()->text(), QStringLiteral("1 px"));
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(model->settings().highlightThickness, 1.0);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(model->settings().highlightThickness, 2.0);
    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(model->settings().highlightThickness, 8.0);
    EXPECT_EQ(inspection->thicknessLabel()->text(), QStringLiteral("8 px"));
}

TEST_F(SettingsTabsTest, AChangeInOneCopyShowsAtOnceInTheOther) {
    makeTabs();
    // The second copy shares the model with the first, so a change made through either copy must
    // show in the other.
    SettingsTabs second(*model);
    second.show();

    click(tab("General"), "Show tray icon");
    EXPECT_TRUE(withText<QCheckBox>(&second, "Show tray icon")->isChecked());
    // The login item's status too, though it is read from the system.
    click(tab("General"), "Launch at login");
    EXPECT_TRUE(withText<QCheckBox>(&second, "Launch at login")->isChecked());
    EXPECT_TRUE(withText<TextLabel>(&second, "Paneprobe opens when you log in."));

    // Index 2 is Advanced and index 1 is Inspection, following the tab order checked in
    // FiveTabsInOrder.
    second.tabs()->setCurrentIndex(2);
    pick(picker(second.tabs()->widget(2), "Default export format"), "Plain text");
    EXPECT_EQ(picker(tab("Advanced"), "Default export format")->currentText(), QStringLiteral("Plain text"));

    auto* secondInspection = static_cast<InspectionSettings*>(second.tabs()->widget(1));
    second.tabs()->setCurrentIndex(1);
    QTest::keyClick(secondInspection->thicknessSlider(), Qt::Key_End);
    auto* firstInspection = static_cast<InspectionSettings*>(tab("Inspection"));
    EXPECT_EQ(firstInspection->thicknessSlider()->value(), 8);
    EXPECT_EQ(firstInspection->thicknessLabel()->text(), QStringLiteral("8 px"));
    // There were four changes (tray icon, launch at login, export format and thickness), each
    // saved once.
    EXPECT_EQ(defaults->saves, 4);
}

// Another instance (another display) changes the shared file: the open
// window shows each of its changes, the second after a rename replaced the
// file the first change was read from.
TEST_F(SettingsTabsTest, AChangeOfAnotherInstanceShowsInTheOpenWindow) {
    // These settings live in a real file under the test's config directory. watchSettingsFile
    // makes the model pick up writes that reach the file from elsewhere.
    const QString path = config.filePath(QStringLiteral("Paneprobe/shared.conf"));
    model = std::make_unique<AppModel>(SettingsStore(std::make_shared<QtUserDefaults>(path)));
    model->watchSettingsFile(path);
    tabs = std::make_unique<SettingsTabs>(*model);
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    QCheckBox* tray = withText<QCheckBox>(tab("General"), "Show tray icon");
    ASSERT_TRUE(tray);
    ASSERT_FALSE(tray->isChecked());

    // A second model on the same path stands for the other instance.
    AppModel other{SettingsStore(std::make_shared<QtUserDefaults>(path))};
    other.updateSettings([](AppSettings& s) { s.showMenuBarIcon = true; });
    // qWaitFor processes events until the condition holds, for up to 10000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray->isChecked(); }, 10000));

    other.updateSettings([](AppSettings& s) { s.defaultExportFormat = ReportFormat::text; });
    QComboBox* format = picker(tab("Advanced"), "Default export format");
    ASSERT_TRUE(format);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return format->currentText() == QStringLiteral("Plain text"); }, 10000));
    // The reload for the second change must still carry the first one.
    EXPECT_TRUE(model->settings().showMenuBarIcon);
}

// ---- General: presentation --------------------------------------------------

TEST_F(SettingsTabsTest, TheDockToggleWaitsForTheMenuBarIconAndKeepsItsValue) {
    // The hide-taskbar setting is stored as on while the tray icon is off. The checkbox is
    // disabled but keeps showing the stored value.
    AppSettings initial;
    initial.hideDockIconInMenuBarMode = true;
    makeTabs(initial);
    QWidget* general = tab("General");
    QCheckBox* hideDock = withText<QCheckBox>(general, "Hide taskbar entry while the tray icon is shown");
    TextLabel* startupFooter =
        withText<TextLabel>(general, "At login Paneprobe opens its window. Turn on the tray "
                                     "icon to start quietly instead.");
    EXPECT_FALSE(hideDock->isEnabled());
    EXPECT_TRUE(hideDock->isChecked());
    EXPECT_EQ(hideDock->toolTip(),
              QStringLiteral("Available only with the tray icon, so Paneprobe always stays reachable."));
    TextLabel* note =
        withText<TextLabel>(general, "The taskbar entry stays visible while the tray icon is off.");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());

    click(general, "Show tray icon");
    // Turning the tray icon on enables the checkbox, keeps its value without rewriting it, and
    // switches the startup footer to the quiet start.
    EXPECT_TRUE(hideDock->isEnabled());
    EXPECT_TRUE(hideDock->isChecked());
    EXPECT_TRUE(stored().hideDockIconInMenuBarMode);
    EXPECT_EQ(startupFooter->text(), QStringLiteral("At login Paneprobe starts quietly in the system tray."));
    // No visible label may still say that the taskbar entry stays.
    for (TextLabel* label : general->findChildren<TextLabel*>())
        EXPECT_FALSE(label->text().startsWith("The taskbar entry stays") && label->isVisible());

    click(general, "Show tray icon");
    // Turning the tray icon off again disables the checkbox and restores the first footer.
    EXPECT_FALSE(hideDock->isEnabled());
    EXPECT_EQ(startupFooter->text(),
              QStringLiteral("At login Paneprobe opens its window. Turn on the tray icon to "
                             "start quietly instead."));
}

// Without a tray host the tray icon cannot be seen: the tab says so, and the
// taskbar entry cannot be hidden whatever the settings.
TEST_F(SettingsTabsTest, WithoutATrayHostTheTabSaysSoAndTheTaskbarEntryStays) {
    const QString notice = QStringLiteral(
        "No system tray is running: the tray icon cannot be shown, so the taskbar entry stays.");
    bool available = false;
    // The probe reads the local flag, so setting available later stands for a tray host appearing.
    TrayAvailability::setProbe([&available] { return available; });
    AppSettings initial;
    initial.showMenuBarIcon = true;
    initial.hideDockIconInMenuBarMode = true;
    // Both tray settings start on, yet the missing host must keep the taskbar entry and disable
    // its checkbox.
    makeTabs(initial);
    QWidget* general = tab("General");
    QCheckBox* hideDock = withText<QCheckBox>(general, "Hide taskbar entry while the tray icon is shown");
    ASSERT_TRUE(hideDock);
    TextLabel* shown = withText<TextLabel>(general, notice);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hideDock->isEnabled());

    // The startup note follows the policy that decides the launch.
    const QString quiet = QStringLiteral("At login Paneprobe starts quietly in the system tray.");
    const QString opens =
        QStringLiteral("No system tray is running, so at login Paneprobe opens its window.");
    // Whether a label shows the text (labels that a change adds show on the
    // next turn of the event loop).
    auto shows = [general](const QString& text) {
        QCoreApplication::processEvents();
        for (TextLabel* label : general->findChildren<TextLabel*>())
            if (label->text() == text && label->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(shows(opens));
    EXPECT_FALSE(shows(quiet));
    // Kept running with no icon shown, nothing would reach Paneprobe.
    const QString unseen =
        QStringLiteral("Without a tray icon, Paneprobe keeps running unseen after you close "
                       "its window. Start Paneprobe again to bring the window back.");
    EXPECT_FALSE(shows(unseen));
    // Keeping the app running after its window closes, with no tray icon visible, brings up the
    // warning.
    click(general, "Keep running after closing the main window");
    EXPECT_TRUE(shows(unseen));

    // A host started since: shown again, the tab follows.
    available = true;
    // Hiding and showing the page makes it check tray availability again.
    general->hide();
    general->show();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(hideDock->isEnabled());
    EXPECT_TRUE(shows(quiet));
    EXPECT_FALSE(shows(opens));
    EXPECT_FALSE(shows(unseen));
}

// ---- General: launch at login -----------------------------------------------

TEST_F(SettingsTabsTest, LaunchAtLoginWritesTheAutostartEntryAndShowsWhatTheSystemDid) {
    // The default settings leave launch at login off, so the state starts as disabled.
    makeTabs();
    QWidget* general = tab("General");
    auto* view = static_cast<GeneralSettings*>(general);
    QCheckBox* toggle = withText<QCheckBox>(general, "Launch at login");
    EXPECT_EQ(view->loginState(), LoginItemService::State::disabled());
    ASSERT_TRUE(withText<TextLabel>(general, "Paneprobe does not open at login."));

    // Turning the toggle on writes a real autostart entry, then shows the state the system
    // reports, in secondary tone, with the folder button hidden.
    toggle->click();
    EXPECT_EQ(Autostart::status(), Autostart::Status::enabled);
    EXPECT_TRUE(QFile::exists(Autostart::entryPath()));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(stored().launchAtLogin);
    TextLabel* status = withText<TextLabel>(general, "Paneprobe opens when you log in.");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->tone(), TextTone::secondary);
    EXPECT_FALSE(withText<QPushButton>(general, "Open Autostart Folder")->isVisible());

    // Turning it off removes the entry, and the status label goes back to the disabled text.
    toggle->click();
    EXPECT_EQ(Autostart::status(), Autostart::Status::notRegistered);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(stored().launchAtLogin);
    EXPECT_EQ(status->text(), QStringLiteral("Paneprobe does not open at login."));
}

TEST_F(SettingsTabsTest, ARefusedLoginItemLeavesTheToggleOffWithTheErrorInRed) {
    // A file where the autostart folder should be: nothing can be written
    // there, not even by root.
    QFile blocker(config.path() + QStringLiteral("/autostart"));
    // Creates an empty file named autostart in the config directory.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeTabs();
    QWidget* general = tab("General");
    QCheckBox* toggle = withText<QCheckBox>(general, "Launch at login");

    toggle->click();
    // The refusal leaves both the toggle and the setting off.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(model->settings().launchAtLogin);
    auto* view = static_cast<GeneralSettings*>(general);
    // The error text that the view keeps is shown as a visible label in critical tone.
    ASSERT_TRUE(view->loginError());
    TextLabel* status = withText<TextLabel>(general, QString::fromStdString(*view->loginError()));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->tone(), TextTone::critical);
    EXPECT_TRUE(status->isVisible());
    // Asked to turn it on and refused: the setting stays false, nothing to save.
    EXPECT_EQ(defaults->saves, 0);
}

TEST_F(SettingsTabsTest, WaitingForApprovalKeepsTheToggleOnAndOffersTheSettings) {
    makeModel();
    // Both fakes share one state through the shared_ptr. Turning the toggle on moves that state to
    // requiresApproval, and turning it off moves it back to disabled.
    auto approval = std::make_shared<LoginItemService::State>(LoginItemService::State::disabled());
    int opened = 0;
    LoginItems items;
    items.state = [approval] { return *approval; };
    items.set = [approval](bool on) -> std::optional<std::string> {
        *approval = on ? LoginItemService::State::requiresApproval() : LoginItemService::State::disabled();
        return std::nullopt;
    };
    items.openSettings = [&opened] { ++opened; };
    // The view is built on the injected login items rather than on the real autostart service.
    GeneralSettings view(*model, items);
    view.show();
    QCheckBox* toggle = withText<QCheckBox>(&view, "Launch at login");
    QPushButton* open = withText<QPushButton>(&view, "Open Autostart Folder");
    EXPECT_FALSE(open->isVisible());

    toggle->click();
    // Pending approval still counts as on, and the folder button appears and calls the injected
    // openSettings.
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(model->settings().launchAtLogin);
    EXPECT_TRUE(withText<TextLabel>(&view, "Waiting for approval to start at login."));
    EXPECT_TRUE(open->isVisible());
    open->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(SettingsTabsTest, AnUnavailableLoginItemShowsItsReason) {
    makeModel();
    LoginItems items;
    // The reason carried by the unavailable state is expected to show as a label.
    items.state = [] {
        return LoginItemService::State::unavailable(
            "Paneprobe cannot find its own executable, so it cannot start at login.");
    };
    GeneralSettings view(*model, items);
    view.show();
    EXPECT_TRUE(
        withText<TextLabel>(&view, "Paneprobe cannot find its own executable, so it cannot start at login."));
}

TEST_F(SettingsTabsTest, RestoreDefaultsLeavesTheLoginItemRegistered) {
    AppSettings initial;
    initial.showMenuBarIcon = true;
    initial.timedDelaySeconds = 10;
    makeTabs(initial);
    QWidget* general = tab("General");
    withText<QCheckBox>(general, "Launch at login")->click();
    ASSERT_EQ(Autostart::status(), Autostart::Status::enabled);
    // The counter is cleared after turning launch at login on, so only the save made by the
    // restore is counted.
    defaults->saves = 0;

    // Restoring the defaults saves once and turns the setting off, but the registered entry stays.
    // The status label still reports what the system says.
    click(general, "Restore Defaults");
    EXPECT_EQ(model->settings(), AppSettings{});
    EXPECT_EQ(stored(), AppSettings{});
    EXPECT_EQ(defaults->saves, 1);
    EXPECT_FALSE(withText<QCheckBox>(general, "Launch at login")->isChecked());
    EXPECT_EQ(Autostart::status(), Autostart::Status::enabled);
    EXPECT_TRUE(withText<TextLabel>(general, "Paneprobe opens when you log in."));
}

// ---- Advanced: confirmed reset -----------------------------------------------

class AdvancedResetTest : public SettingsTabsTest {
  protected:
    // Replaces the view's confirmation hook with a fake that answers at once. It records the
    // dialog's title, message and action title, notes whether confirmReset() is true while the
    // question is open, and then answers.
    AdvancedSettings& advanced(bool answer) {
        auto* view = static_cast<AdvancedSettings*>(tab("Advanced"));
        view->confirm = [this, view, answer](QWidget*, const Confirmation& confirmation, const QObject*,
                                             std::function<void(bool)> answered) {
            asked.push_back(confirmation.title + " | " + confirmation.message + " | " +
                            confirmation.actionTitle);
            shownWhileAsking = view->confirmReset();
            answered(answer);
        };
        return *view;
    }

    // Turns launch at login on through the General tab, as a user would.
    void launchAtLogin() {
        // Turns launch at login on through the real autostart entry, then clears the save counter
        // so later checks count only the reset.
        withText<QCheckBox>(tab("General"), "Launch at login")->click();
        ASSERT_EQ(Autostart::status(), Autostart::Status::enabled);
        defaults->saves = 0;
    }

    QStringList asked;
    bool shownWhileAsking = false;
};

TEST_F(AdvancedResetTest, ConfirmedResetTurnsLaunchAtLoginOffAndRestoresEverything) {
    AppSettings initial;
    initial.redactSensitiveData = false;
    makeTabs(initial);
    launchAtLogin();
    AdvancedSettings& view = advanced(true);

    // One prompt with the expected wording must appear. The confirm flag is on while asking and
    // off afterwards. The autostart entry is removed, and the settings return to their defaults.
    click(&view, "Reset All Settings\u2026");
    EXPECT_EQ(asked,
              (QStringList{"Reset all Paneprobe settings? | Every setting returns to its default. Launch at "
                           "login is turned off. | Reset"}));
    EXPECT_TRUE(shownWhileAsking);
    EXPECT_FALSE(view.confirmReset());
    EXPECT_EQ(Autostart::status(), Autostart::Status::notRegistered);
    EXPECT_EQ(model->settings(), AppSettings{});
    EXPECT_EQ(stored(), AppSettings{});
}

TEST_F(AdvancedResetTest, CancellingChangesNothing) {
    AppSettings initial;
    initial.redactSensitiveData = false;
    makeTabs(initial);
    launchAtLogin();
    const AppSettings before = model->settings();
    AdvancedSettings& view = advanced(false);

    // Cancelling asks once, then leaves the entry, the settings and the save counter as they were.
    click(&view, "Reset All Settings\u2026");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(view.confirmReset());
    EXPECT_EQ(Autostart::status(), Autostart::Status::enabled);
    EXPECT_EQ(model->settings(), before);
    EXPECT_EQ(defaults->saves, 0);
}

TEST_F(AdvancedResetTest, ResetWithLaunchAtLoginOffLeavesARegisteredItemAlone) {
    makeTabs();
    // Registers the entry directly, with launch at login still off in the settings. An empty
    // result is expected, and the status check below then finds the entry enabled.
    ASSERT_FALSE(Autostart::registerEntry());
    click(&advanced(true), "Reset All Settings\u2026");
    EXPECT_EQ(Autostart::status(), Autostart::Status::enabled);
    // Already at the defaults: the stored settings are removed, not rewritten.
    EXPECT_FALSE(defaults->object(SettingsStore::key));
    EXPECT_EQ(defaults->saves, 0);
}

} // namespace
} // namespace paneprobe
