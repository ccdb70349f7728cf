// Every key equivalent of the menu bar, pressed on the keyboard with the
// focus on each kind of widget of the program's windows: the program keeps
// running and does what the item says, or nothing.
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowLine.h"
#include "app/browsers/WindowOutline.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/WindowDetailModel.h"
#include "app/detail/WindowDetailView.h"
#include "app/inspection/InspectorView.h"
#include "app/inspection/LandingView.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/MainMenu.h"
#include "app/shell/RootView.h"
#include "app/shell/SectionViews.h"
#include "app/ui/QtText.h"
#include "core/DiagnosticReport.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "tests/shell/FakeListSections.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryConfiguration.h"
#include "tests/support/gui/BrowserSupport.h"
#include "tests/support/gui/KeyPressCounter.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace paneprobe {
namespace {

using test::pumpUntil;
using test::xdotool;

// Drives the program's menu bar with real X key presses and mouse clicks, and checks each outcome
// against an expectation built by hand. A fixture parameterized by focus kind launches an
// AppController over a fake list of two windows. For each menu item, prepare() restores the
// windows, section, clipboard and focus. snapshot() then records what the user sees as a State, an
// Effect edits that copy into the expected State, and press() sends the item's shortcut through
// xdotool. A second suite opens the Edit menu with the mouse and expects Copy to be enabled just
// where copiedText() gives a text.
constexpr const char* kSuite = "menu-shortcuts";
// Owner given to both fake windows. prepare() expands this owner in the process list, so the first
// window's row can be selected there.
constexpr std::int32_t kOwner = 999'812;
// Id of the first fake window; the second is kFirst + 1. Select All in the table therefore expects
// {31, 32}.
constexpr std::uint32_t kFirst = 31;
// Put on the clipboard before each press. A shortcut that copies nothing leaves exactly this text,
// and Paste in the search field inserts it.
const QString kSentinel = QStringLiteral("on the clipboard before");

// Where the keyboard focus is when the keys are pressed.
enum class Focus { table, sidebar, processList, propertiesList, searchField, button, settingsCheckBox };

// Gives each focus kind the suffix that gtest appends to the instantiated test names. The final
// return only covers values outside the enum.
std::string name(Focus focus) {
    switch (focus) {
    case Focus::table:
        return "AllWindowsTable";
    case Focus::sidebar:
        return "Sidebar";
    case Focus::processList:
        return "ProcessList";
    case Focus::propertiesList:
        return "PropertiesList";
    case Focus::searchField:
        return "SearchField";
    case Focus::button:
        return "Button";
    case Focus::settingsCheckBox:
        return "SettingsCheckBox";
    }
    return {};
}

// Which of the program's windows Qt reports as active. none covers both windows being hidden as
// well as any other window being active.
enum class Active { none, main, settings };

// What a key press may change, as the user sees it.
struct State {
    SidebarSection section = SidebarSection::inspect;
    bool mainShown = false;
    bool mainFullScreen = false;
    bool settingsShown = false;
    Active active = Active::none;
    // The defaults are what a State holds when snapshot() cannot find the widget for a field. For
    // example, away from the windows section the table selection stays empty.
    bool sidebarShown = true;
    bool inspecting = false;
    int terminations = 0;
    QString clipboard;
    // The search field of the focused section.
    QString searchText;
    bool searchFocused = false;
    std::set<std::uint32_t> tableSelection;
    std::set<std::string> propertySelection;
    bool checkBoxChecked = false;

    // Compares every field, so pumpUntil can wait for the whole visible state to match at once.
    bool operator==(const State&) const = default;
};

// gtest uses this to print a State when EXPECT_EQ fails. The clipboard is cut to 40 characters,
// and the selections are shown by their sizes only.
void PrintTo(const State& s, std::ostream* out) {
    *out << "{section " << static_cast<int>(s.section) << ", main " << s.mainShown
         << (s.mainFullScreen ? " full" : "") << ", settings " << s.settingsShown << ", active "
         << static_cast<int>(s.active) << ", sidebar " << s.sidebarShown << ", inspecting " << s.inspecting
         << ", terminations " << s.terminations << ", clipboard \"" << s.clipboard.left(40).toStdString()
         << "\", search \"" << s.searchText.toStdString() << "\"" << (s.searchFocused ? " focused" : "")
         << ", table " << s.tableSelection.size() << ", properties " << s.propertySelection.size()
         << ", check box " << s.checkBoxChecked << "}";
}

// The keys of a key sequence as xdotool names them.
QString xdotoolKeys(const QKeySequence& sequence) {
    // Only the first combination of the sequence is turned into keys; any later ones are ignored.
    const QKeyCombination combination = sequence[0];
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("super");
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("shift");
    const Qt::Key key = combination.key();
    // Comma is given its keysym name instead of PortableText's ",". F keys are numbered from F1,
    // so Key_F5 gives "F5". Other keys take PortableText lowered, so Key_I gives "i".
    if (key == Qt::Key_Comma)
        parts << QStringLiteral("comma");
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        parts << QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else
        parts << QKeySequence(key).toString(QKeySequence::PortableText).toLower();
    // press() counts these '+' signs to know how many key presses to wait for.
    return parts.join(QLatin1Char('+'));
}

class MenuShortcutTest : public ::testing::TestWithParam<Focus> {
  protected:
    // The temporary configuration and the defaults suite are set up, and the settings saved,
    // before the controller is created and launched.
    void SetUp() override {
        test::useTemporaryConfiguration();
        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        list.windows = {test::window(kFirst, kOwner, "Editor", std::string("A document")),
                        test::window(kFirst + 1, kOwner, "Editor", std::string("Another document"))};
        // Makes the sections show the two fake windows, both owned by kOwner.
        test::showFakeListInSections(list);
        AppSettings settings;
        settings.keepRunningAfterLastWindowClosed = true;
        settings.redactSensitiveData = false;
        SettingsStore(QtUserDefaults::suite(kSuite)).save(settings);
        controller = std::make_unique<AppController>();
        Application::shared().setDelegate(controller.get());
        controller->applicationWillFinishLaunching();
        controller->applicationDidFinishLaunching();
        // Every helper below dereferences main() without checking it, so a launch without a main
        // window stops the test here.
        ASSERT_TRUE(controller->mainWindow());
        // The spy is created after launch, so only termination requests made during the test are
        // counted.
        terminations =
            std::make_unique<QSignalSpy>(&Application::shared(), &Application::terminationRequested);
    }

    void TearDown() override {
        // The check covers a SetUp that failed before the controller was created.
        if (controller) {
            controller->cancelInspection();
            controller->applicationWillTerminate();
            Application::shared().setDelegate(nullptr);
            controller.reset();
        }
        // Clears the section view maker, removes the suite's saved settings, and runs pumpUntil
        // once with a condition that is already true.
        setSectionViewMaker(nullptr);
        QtUserDefaults::removePersistentDomain(kSuite);
        pumpUntil([] { return true; });
    }

    MainWindow* main() const { return controller->mainWindow(); }
    QWidget* settingsWindow() const { return controller->settingsWindow(); }

    // Table, sidebar, properties list and search field are all prepared in the windows section.
    // The check box case returns from prepare() before the section is used.
    SidebarSection sectionOf(Focus focus) const {
        switch (focus) {
        case Focus::processList:
            return SidebarSection::processes;
        case Focus::button:
            return SidebarSection::inspect;
        default:
            return SidebarSection::windows;
        }
    }

  public:
    // These are public so that copiedText() and the effects can read the live models. qobject_cast
    // gives null when another section is shown.
    WindowBrowserView* windowBrowser() const {
        return qobject_cast<WindowBrowserView*>(main()->rootView()->sectionView());
    }
    ProcessBrowserView* processBrowser() const {
        return qobject_cast<ProcessBrowserView*>(main()->rootView()->sectionView());
    }

  protected:
    // Takes the field of whichever browser is shown; null in the inspect and about sections.
    QLineEdit* searchField() const {
        if (auto* browser = windowBrowser())
            return browser->searchField();
        if (auto* browser = processBrowser())
            return browser->searchField();
        return nullptr;
    }
    // Null until the windows browser has a detail pane holding a properties list.
    DetailPropertiesList* propertiesList() const {
        WindowBrowserView* browser = windowBrowser();
        return browser && browser->detailPane() ? browser->detailPane()->findChild<DetailPropertiesList*>()
                                                : nullptr;
    }
    QCheckBox* checkBox() const {
        QWidget* window = settingsWindow();
        return window ? window->findChild<QCheckBox*>() : nullptr;
    }

    // Treats a minimized window as not shown, so Close and Minimize lead to the same expected
    // State.
    static bool shown(QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

    State snapshot() const {
        State s;
        s.section = controller->model().section();
        s.mainShown = shown(main());
        s.mainFullScreen = main() && main()->isFullScreen();
        s.settingsShown = shown(settingsWindow());
        // A window other than the main and settings windows counts as Active::none.
        QWidget* active = QApplication::activeWindow();
        s.active = active && active == main()             ? Active::main
                   : active && active == settingsWindow() ? Active::settings
                                                          : Active::none;
        // Visibility is taken relative to the main window. The sidebar's own hidden state
        // therefore shows even while the main window itself is hidden.
        s.sidebarShown = main()->rootView()->sidebar()->isVisibleTo(main());
        s.inspecting = controller->isInspecting();
        s.terminations = static_cast<int>(terminations->count());
        s.clipboard = QGuiApplication::clipboard()->text();
        if (QLineEdit* field = searchField()) {
            s.searchText = field->text();
            // Focus is compared within the field's own window, so the check holds even when that
            // window is not active.
            s.searchFocused = field->window()->focusWidget() == field;
        }
        if (WindowBrowserView* browser = windowBrowser())
            s.tableSelection = browser->model()->selection();
        if (DetailPropertiesList* properties = propertiesList())
            s.propertySelection = properties->selection();
        if (QCheckBox* box = checkBox())
            s.checkBoxChecked = box->isChecked();
        return s;
    }

    // Brings the windows, the section and the focus back to where the
    // focus kind starts, with a known text on the clipboard.
    void prepare(Focus focus) {
        // A window that was hidden or minimized is shown again only once the
        // X server has it unmapped: the window manager loses a map request
        // that overtakes its unmap.
        for (QWidget* window : {static_cast<QWidget*>(main()), settingsWindow()}) {
            if (window && (!window->isVisible() || window->isMinimized())) {
                ASSERT_TRUE(pumpUntil([&] { return !viewable(window); }));
            }
        }
        // An inspection left by the previous press is cancelled and waited out. Inspect Window's
        // effect hides both windows, and later steps need them back.
        if (controller->isInspecting()) {
            controller->cancelInspection();
            ASSERT_TRUE(pumpUntil([&] { return !controller->isInspecting(); }));
        }
        // Only the sidebar and full screen are undone here. The other changes are reset by showing
        // the right window and section below.
        QGuiApplication::clipboard()->setText(kSentinel);
        main()->rootView()->sidebar()->show();
        if (main()->isFullScreen())
            main()->showNormal();
        // For the check box, the main window is closed so that the settings window alone is shown
        // and receives the keys.
        if (focus == Focus::settingsCheckBox) {
            main()->close();
            controller->showSettings();
            settingsWindow()->showNormal();
            ASSERT_TRUE(pumpUntil([&] { return shown(settingsWindow()); }));
            activate(settingsWindow());
            focusOn(checkBox());
            return;
        }
        if (QWidget* window = settingsWindow())
            window->close();
        // showNormal follows showMainWindow to undo a minimize or full screen left by the previous
        // item.
        controller->showMainWindow(sectionOf(focus));
        main()->showNormal();
        ASSERT_TRUE(pumpUntil([&] { return shown(main()) && !main()->isFullScreen(); }));
        activate(main());
        switch (focus) {
        case Focus::table: {
            WindowOutline* outline = windowBrowser()->outline();
            // Selecting the first window gives Copy one row to copy and gives Select All a second
            // row to add.
            windowBrowser()->model()->setSelection({kFirst});
            focusOn(outline);
            break;
        }
        case Focus::sidebar:
            focusOn(main()->rootView()->sidebarList());
            break;
        case Focus::processList: {
            ProcessBrowserModel* model = processBrowser()->model();
            // Expanding the owner makes the first window's row visible, so it can be selected and
            // copied.
            model->setExpanded({kOwner});
            model->setSelectedWindow(kFirst);
            focusOn(processBrowser()->list());
            break;
        }
        case Focus::propertiesList:
            windowBrowser()->model()->setSelection({kFirst});
            // Loaded: the rows stay as they are while the keys are pressed.
            ASSERT_TRUE(pumpUntil(
                [&] { return propertiesList() && !windowBrowser()->detailPane()->model()->loading(); }));
            // The rows start unselected, so Select All has a change to make.
            propertiesList()->clearSelection();
            focusOn(propertiesList());
            break;
        case Focus::searchField:
            // "Editor" with "Edit" selected: Cut leaves "or" and puts "Edit" on the clipboard, and
            // Paste gives the sentinel followed by "or".
            searchField()->setText(QStringLiteral("Editor"));
            searchField()->setSelection(0, 4);
            focusOn(searchField());
            break;
        case Focus::button: {
            // The button focus kind is the inspect card on the landing view of the inspect
            // section.
            auto* inspector = qobject_cast<InspectorView*>(main()->rootView()->sectionView());
            ASSERT_TRUE(inspector);
            auto* landing = qobject_cast<LandingView*>(inspector->content());
            ASSERT_TRUE(landing);
            focusOn(landing->inspectCard());
            break;
        }
        case Focus::settingsCheckBox:
            break;
        }
    }

    // Activates the window as the window manager does for a user, once it
    // is mapped.
    static bool viewable(QWidget* window) {
        // Asks the X server for the window's state. A window whose state cannot be read counts as
        // not viewable.
        test::XTestClient client;
        const auto state = test::windowState(client, static_cast<xcb_window_t>(window->winId()));
        return state && state->viewable;
    }

    // Waits until the window is mapped, activates it with xdotool --sync, then waits until Qt also
    // sees it as active. A failed ASSERT only returns from this helper, so callers check
    // HasFatalFailure.
    static void activate(QWidget* window) {
        ASSERT_TRUE(pumpUntil([&] { return viewable(window); }));
        ASSERT_EQ(xdotool({"windowactivate", "--sync", QString::number(window->winId())}), 0);
        ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow(); }));
    }

    void focusOn(QWidget* widget) {
        // A null widget, for example a properties list that does not exist yet, fails the test
        // here.
        ASSERT_TRUE(widget);
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return widget->hasFocus(); }));
    }

    // Presses the keys as a user does and waits until Qt has handled them.
    void press(const QString& keys) {
        // The counter is created before xdotool runs, so no press is missed.
        test::KeyPressCounter counter;
        ASSERT_EQ(xdotool({"key", "--clearmodifiers", keys}), 0);
        // One press per key name: "ctrl+shift+i" has two '+' signs, so three presses are awaited.
        // The extra passes of the event loop afterwards give queued events a chance to be handled.
        const int expected = static_cast<int>(keys.count(QLatin1Char('+'))) + 1;
        ASSERT_TRUE(pumpUntil([&] { return counter.presses() >= expected; }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    test::ScopedEnvironment environment;
    test::FakeWindowList list;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<QSignalSpy> terminations;
};

// The change an item makes to the state before the press, given the focus.
using Effect = std::function<void(State&, Focus, const MenuShortcutTest&)>;

// Used for items whose key should change nothing that State records.
void nothing(State&, Focus, const MenuShortcutTest&) {}

// Where the key goes: the settings window for its check box, else the main window.
bool inSettings(Focus focus) {
    return focus == Focus::settingsCheckBox;
}

// Outside the windows section, snapshot() finds no table or properties list, and it reads the new
// section's search field. Those fields are therefore expected empty. The settings window is left
// as it was.
Effect showsSection(SidebarSection section) {
    return [section](State& s, Focus, const MenuShortcutTest&) {
        s.section = section;
        s.mainShown = true;
        s.active = Active::main;
        if (section != SidebarSection::windows) {
            s.searchText.clear();
            s.searchFocused = false;
            s.tableSelection.clear();
            s.propertySelection.clear();
        }
    };
}

// What the Edit menu's Copy puts on the clipboard with the focus there;
// none where the focused widget offers no Copy.
std::optional<QString> copiedText(Focus focus, const MenuShortcutTest& t) {
    // Computed from the live models after prepare(), so the table gives the TSV of the row of
    // kFirst. The properties list gives every visible property, even though prepare() left none
    // selected. The search field gives its selected "Edit".
    switch (focus) {
    case Focus::table:
        return QString::fromStdString(WindowBrowserModel::tsv(t.windowBrowser()->model()->selectedRows()));
    case Focus::processList:
        return WindowLine::text(*t.processBrowser()->model()->window(kFirst));
    case Focus::propertiesList:
        return QString::fromStdString(
            ReportRenderer::lines(t.windowBrowser()->detailPane()->model()->visibleProperties(false)));
    case Focus::searchField:
        return QStringLiteral("Edit");
    default:
        return std::nullopt;
    }
}

TEST_P(MenuShortcutTest, EveryKeyEquivalentDoesWhatItsItemSaysOrNothing) {
    const Focus focus = GetParam();
    // Keyed by the item's title with "&&" shown as "&". A title missing here fails the test rather
    // than being skipped.
    const std::map<QString, Effect> effects{
        {QStringLiteral("Settings\u2026"),
         [](State& s, Focus, const MenuShortcutTest&) {
             s.settingsShown = true;
             s.active = Active::settings;
         }},
        {QStringLiteral("Hide Paneprobe"),
         [](State& s, Focus, const MenuShortcutTest&) {
             s.mainShown = false;
             s.settingsShown = false;
             s.active = Active::none;
         }},
        {QStringLiteral("Quit Paneprobe"),
         [](State& s, Focus, const MenuShortcutTest&) { ++s.terminations; }},
        {QStringLiteral("Inspect Window"),
         [](State& s, Focus, const MenuShortcutTest&) {
             s.inspecting = true;
             s.mainShown = false;
             s.settingsShown = false;
             s.active = Active::none;
         }},
        {QStringLiteral("Close"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             (inSettings(f) ? s.settingsShown : s.mainShown) = false;
             s.active = Active::none;
         }},
        {QStringLiteral("Minimize"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             (inSettings(f) ? s.settingsShown : s.mainShown) = false;
             s.active = Active::none;
         }},
        {QStringLiteral("Paneprobe"),
         [](State& s, Focus, const MenuShortcutTest&) {
             s.mainShown = true;
             s.active = Active::main;
         }},
        {QStringLiteral("Toggle Sidebar"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             // The settings window has no sidebar, so the toggle changes nothing there.
             if (!inSettings(f))
                 s.sidebarShown = false;
             // The focus leaves the hidden sidebar for the next widget.
             if (f == Focus::sidebar)
                 s.searchFocused = true;
         }},
        {QStringLiteral("Enter Full Screen"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             if (!inSettings(f))
                 s.mainFullScreen = true;
         }},
        {QStringLiteral("Find"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             // Find moves the focus to the search field. The inspect section has no search field,
             // and neither has the settings window.
             if (!inSettings(f) && f != Focus::button)
                 s.searchFocused = true;
         }},
        {QStringLiteral("Inspect Window\tView"), showsSection(SidebarSection::inspect)},
        {QStringLiteral("All Windows"), showsSection(SidebarSection::windows)},
        {QStringLiteral("Applications & Processes"), showsSection(SidebarSection::processes)},
        {QStringLiteral("About"), showsSection(SidebarSection::about)},
        {QStringLiteral("Undo"), nothing},
        {QStringLiteral("Redo"), nothing},
        {QStringLiteral("Cut"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             // Only the search field takes Cut. Its selected "Edit" moves to the clipboard and
             // "or" is left.
             if (f == Focus::searchField) {
                 s.clipboard = QStringLiteral("Edit");
                 s.searchText = QStringLiteral("or");
             }
         }},
        {QStringLiteral("Copy"),
         [](State& s, Focus f, const MenuShortcutTest& t) {
             // Applied to a State that already records the section, so title(s.section) names the
             // sidebar's current row.
             if (const auto copied = copiedText(f, t))
                 s.clipboard = *copied;
             // Copy is not the menu's in the sidebar: the list copies its
             // current row itself.
             if (f == Focus::sidebar)
                 s.clipboard = qtText(title(s.section));
         }},
        {QStringLiteral("Paste"),
         [](State& s, Focus f, const MenuShortcutTest&) {
             if (f == Focus::searchField)
                 s.searchText = kSentinel + QStringLiteral("or");
         }},
        {QStringLiteral("Select All"),
         [](State& s, Focus f, const MenuShortcutTest& t) {
             // The table has two rows to select. The properties list selects the keys of all
             // visible properties.
             if (f == Focus::table)
                 s.tableSelection = {kFirst, kFirst + 1};
             if (f == Focus::propertiesList) {
                 s.propertySelection.clear();
                 for (const DetailProperty& p :
                      t.windowBrowser()->detailPane()->model()->visibleProperties(false))
                     s.propertySelection.insert(p.key);
             }
         }},
    };

    QMenuBar* bar = controller->mainMenu();
    ASSERT_TRUE(bar);
    // An inspection last: the focus events of its keyboard grab leave the
    // window manager and Qt at odds over the active window.
    QList<QAction*> items = MainMenu::keyEquivalentItems(bar);
    std::stable_partition(items.begin(), items.end(), [](QAction* item) {
        return item->shortcut() != QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I);
    });
    for (QAction* item : items) {
        // The View menu's "Inspect Window" shares its title with the File menu's.
        QString title = item->text().replace(QLatin1String("&&"), QLatin1String("&"));
        // Ctrl+1 is the View menu's item. Its key is suffixed so that it finds its own entry in
        // effects.
        if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_1))
            title += QStringLiteral("\tView");
        const auto effect = effects.find(title);
        // The map must cover every key equivalent item; an unknown title stops the test.
        ASSERT_NE(effect, effects.end()) << "no expectation for " << title.toStdString();
        const QString keys = xdotoolKeys(item->shortcut());
        SCOPED_TRACE(title.toStdString() + " (" + keys.toStdString() + ")");

        // Each item starts from a fresh prepare(), so effects never add up across items.
        prepare(focus);
        if (HasFatalFailure())
            return;
        State expected = snapshot();
        effect->second(expected, focus, *this);
        press(keys);
        if (HasFatalFailure())
            return;
        // Waits up to five seconds for the state to settle. EXPECT_EQ then reports a mismatch
        // through PrintTo and goes on to the next item.
        pumpUntil([&] { return snapshot() == expected; }, std::chrono::seconds(5));
        EXPECT_EQ(snapshot(), expected);
    }
}

// All seven focus kinds, named by name().
INSTANTIATE_TEST_SUITE_P(Focus, MenuShortcutTest,
                         ::testing::Values(Focus::table, Focus::sidebar, Focus::processList,
                                           Focus::propertiesList, Focus::searchField, Focus::button,
                                           Focus::settingsCheckBox),
                         [](const auto& info) { return name(info.param); });

} // namespace
} // namespace paneprobe

namespace paneprobe {
namespace {

// Edit > Copy chosen with the mouse from the menu bar: enabled where the
// focused widget can copy, and then it copies what the key does.
class MenuBarCopyTest : public MenuShortcutTest {};

// The settings check box is left out of this suite, because prepare() closes the main window whose
// menu bar is clicked.
TEST_P(MenuBarCopyTest, CopyIsEnabledOnlyWhereTheFocusCanCopyAndCopiesItsText) {
    const Focus focus = GetParam();
    prepare(focus);
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<QString> copied = copiedText(focus, *this);
    QMenuBar* bar = main()->menuBar();
    QAction* editMenu = nullptr;
    for (QAction* action : bar->actions()) {
        // Ampersands are removed, since they mark mnemonics in the menu's title.
        if (QString(action->text()).remove(QLatin1Char('&')) == QStringLiteral("Edit"))
            editMenu = action;
    }
    ASSERT_TRUE(editMenu);
    // Moves the pointer to the centre of the area, relative to the widget's X window, and clicks
    // button 1.
    const auto click = [](QWidget* widget, const QRect& area) {
        const QPoint middle = area.center();
        ASSERT_EQ(xdotool({"mousemove", "--window", QString::number(widget->winId()),
                           QString::number(middle.x()), QString::number(middle.y()), "click", "1"}),
                  0);
    };
    // Mapped into the main window, since the click's coordinates are taken relative to that
    // window.
    const QPoint inWindow = bar->mapTo(main(), bar->actionGeometry(editMenu).center());
    click(main(), QRect(inWindow, QSize(1, 1)));
    QMenu* edit = editMenu->menu();
    ASSERT_TRUE(pumpUntil([&] { return edit->isVisible(); }));
    QAction* copy = nullptr;
    for (QAction* action : edit->actions()) {
        if (action->text() == QStringLiteral("Copy"))
            copy = action;
    }
    ASSERT_TRUE(copy);
    // The sidebar and button focus kinds expect Copy to be disabled, although the key copies in
    // the sidebar through the list itself.
    EXPECT_EQ(copy->isEnabled(), copied.has_value());
    // Closing the menu without choosing anything must leave the sentinel on the clipboard.
    if (!copied) {
        edit->close();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kSentinel);
        return;
    }
    // The action's own geometry is already relative to the menu's window.
    click(edit, edit->actionGeometry(copy));
    EXPECT_TRUE(pumpUntil([&] { return QGuiApplication::clipboard()->text() == *copied; }))
        << QGuiApplication::clipboard()->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Focus, MenuBarCopyTest,
                         ::testing::Values(Focus::table, Focus::sidebar, Focus::processList,
                                           Focus::propertiesList, Focus::searchField, Focus::button),
                         [](const auto& info) { return name(info.param); });

} // namespace
} // namespace paneprobe
