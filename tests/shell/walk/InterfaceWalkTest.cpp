// A seeded random walk of the program's interface on a real X server: the
// All Windows browser refreshes every second while another process's window
// moves and changes its title several times a second, and the walk clicks,
// presses keys, switches sections and opens and dismisses menus, drop-downs
// and alerts. Confirmations are always dismissed, never accepted. Run under
// AddressSanitizer by scripts/test, it finds whatever a refresh, a timer or
// a section switch deletes while a user still uses it.
//
// PANEPROBE_WALK_SEED and PANEPROBE_WALK_STEPS replace the fixed seeds and
// the walk's length for a longer local run (scripts/soak).
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/WindowDetailView.h"
#include "app/model/AppModel.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/RootView.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANEPROBE_WALK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PANEPROBE_WALK_ASAN 1
#endif
#ifdef PANEPROBE_WALK_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;

// The step in progress, for the report of a crash: written before each step,
// printed by the signal handler or the sanitizer's last words.
char currentStep[256] = "walk not started";

void printCurrentStep() {
    const char prefix[] = "\ninterface walk stopped at: ";
    (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDERR_FILENO, currentStep, std::strlen(currentStep));
    (void)!::write(STDERR_FILENO, "\n", 1);
}

#ifdef PANEPROBE_WALK_ASAN
void reportCrashesWithTheStep() {
    // The sanitizer handles the signals and reports first.
    __sanitizer_set_death_callback(printCurrentStep);
}
#else
void onFatalSignal(int signalNumber) {
    printCurrentStep();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void reportCrashesWithTheStep() {
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        std::signal(signalNumber, onFatalSignal);
}
#endif

// Whose process is another: the fixture application. One of its windows
// moves and changes its title five times a second, through a connection of
// this test, so every refresh sees its record change.
class RestlessWindow {
  public:
    explicit RestlessWindow(std::uint32_t window) : window_(window) {
        timer_.setInterval(200);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { change(); });
        timer_.start();
    }

  private:
    void change() {
        ++changes_;
        const std::uint32_t position[] = {static_cast<std::uint32_t>(200 + (changes_ % 7) * 40),
                                          static_cast<std::uint32_t>(150 + (changes_ % 5) * 30)};
        xcb_configure_window(client_.connection(), window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             position);
        const std::string title = "Restless <p> " + std::to_string(changes_);
        client_.setProperty(window_, "_NET_WM_NAME", "UTF8_STRING", 8, title.data(),
                            static_cast<std::uint32_t>(title.size()));
        xcb_flush(client_.connection());
    }

    test::XTestClient client_;
    std::uint32_t window_;
    QTimer timer_;
    int changes_ = 0;
};

// What the walk opened, by kind, over all its seeds.
using Openings = std::map<std::string, int>;

class Walk {
  public:
    Walk(AppController& controller, unsigned seed, int steps, std::int32_t fixturePid, Openings& opened)
        : controller_(controller), random_(seed), seed_(seed), steps_(steps), fixturePid_(fixturePid),
          opened_(opened) {}

    // Runs every step on the event loop, inside whatever menu or alert is
    // open at the time; true once the walk has ended with everything closed.
    bool run() {
        QEventLoop loop;
        loop_ = &loop;
        clock_.start();
        schedule(0ms);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [this] { timedOut_ = true; });
        deadline.start(std::chrono::milliseconds(steps_ * 2500 + 60'000));
        loop.exec();
        loop_ = nullptr;
        return ended_;
    }

  private:
    // --------------------------------------------------------------- driver

    void schedule(std::chrono::milliseconds delay) {
        QTimer::singleShot(delay, &context_, [this] { step(); });
    }

    std::chrono::milliseconds pause() {
        static constexpr int pauses[] = {20, 40, 80, 150, 300};
        return std::chrono::milliseconds(pauses[pick(std::size(pauses))]);
    }

    // Long enough for a refresh to come while something is open.
    std::chrono::milliseconds dwell() { return std::chrono::milliseconds(pick(2) ? 1200 : 600); }

    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

    void note(const std::string& what) {
        std::snprintf(currentStep, sizeof currentStep, "seed %u step %d: %s", seed_, step_, what.c_str());
        if (trace_)
            std::fprintf(stderr, "%8lld ms  %s\n", static_cast<long long>(clock_.elapsed()), currentStep);
    }

    // Each step first books the next one: the action may open a menu or an
    // alert, whose own event loop runs the following steps.
    void step() {
        if (ended_)
            return;
        ++step_;
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        if (step_ > steps_ || timedOut_) {
            closeEverything(modal, popup);
            return;
        }
        if (modal)
            onAlert(modal);
        else if (popup)
            onPopup(popup);
        else
            onWindow();
    }

    void closeEverything(QWidget* modal, QWidget* popup) {
        if (popup || modal) {
            note("closing what is still open");
            schedule(100ms);
            QTest::keyClick(popup ? popup : modal, Qt::Key_Escape);
            return;
        }
        note("walk ended");
        ended_ = true;
        loop_->quit();
    }

    // ---------------------------------------------------------------- alerts

    void onAlert(QWidget* modal) {
        const int roll = static_cast<int>(pick(100));
        if (roll < 50) {
            note("dismiss the alert with Escape");
            schedule(pause());
            QTest::keyClick(modal, Qt::Key_Escape);
        } else if (roll < 65) {
            // The tray's "Browse All Windows" still works while an alert is open.
            note("tray: Browse All Windows under an alert");
            schedule(pause());
            browseAllWindows();
        } else {
            note("wait with the alert open");
            schedule(dwell());
        }
    }

    // ---------------------------------------------------------------- popups

    void onPopup(QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        const int roll = static_cast<int>(pick(100));
        if (roll < 35) {
            note("dismiss the pop-up with Escape");
            schedule(pause());
            QTest::keyClick(popup, Qt::Key_Escape);
        } else if (roll < 50) {
            note("arrow key in the pop-up");
            schedule(pause());
            QTest::keyClick(popup, pick(2) ? Qt::Key_Down : Qt::Key_Up);
        } else if (roll < 65 && menu) {
            chooseSafeItem(menu);
        } else {
            note("wait with the pop-up open");
            schedule(dwell());
        }
    }

    // Items that start nothing outside the test: no launches, no file
    // manager; the ones that open alerts or switch sections are wanted.
    static bool safe(const QAction* action) {
        const QString text = action->text();
        for (const char* unsafe : {"Open Application", "Activate", "File Manager", "Reveal", "Show in"}) {
            if (text.contains(QLatin1String(unsafe)))
                return false;
        }
        return action->isEnabled() && action->isVisible() && !action->isSeparator() && !action->menu() &&
               !text.isEmpty();
    }

    void chooseSafeItem(QMenu* menu) {
        std::vector<QAction*> items;
        for (QAction* action : menu->actions()) {
            if (safe(action))
                items.push_back(action);
        }
        if (items.empty()) {
            note("dismiss a menu without safe items");
            schedule(pause());
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        QAction* item = items[pick(items.size())];
        countOpening(item->text());
        note("choose \"" + item->text().toStdString() + "\"");
        schedule(pause());
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    // The alerts that menu items open.
    void countOpening(const QString& item) {
        if (item.startsWith(QLatin1String("Close Window")))
            ++opened_["Close Window alert"];
        else if (item.startsWith(QLatin1String("Force Quit")))
            ++opened_["Force Quit alert"];
        else if (item.startsWith(QLatin1String("Export Shown Rows")))
            ++opened_["CSV save panel"];
    }

    // ---------------------------------------------------------------- window

    MainWindow* mainWindow() const { return controller_.mainWindow(); }
    QWidget* section() const {
        return mainWindow() && mainWindow()->isVisible() ? mainWindow()->rootView()->sectionView() : nullptr;
    }
    WindowBrowserView* windows() const { return qobject_cast<WindowBrowserView*>(section()); }
    ProcessBrowserView* processes() const { return qobject_cast<ProcessBrowserView*>(section()); }
    WindowDetailView* detail() const {
        if (WindowBrowserView* view = windows())
            return view->detailPane();
        if (ProcessBrowserView* view = processes())
            return view->detailPane();
        return nullptr;
    }

    void onWindow() {
        if (!mainWindow() || !mainWindow()->isVisible()) {
            note("show the main window");
            schedule(pause());
            controller_.showMainWindow(SidebarSection::windows);
            return;
        }
        if (WindowBrowserView* view = windows(); view && !view->autoRefreshToggle()->isChecked()) {
            note("turn Auto-refresh on");
            schedule(pause());
            QTest::mouseClick(view->autoRefreshToggle(), Qt::LeftButton, {},
                              QPoint(8, view->autoRefreshToggle()->height() / 2));
            return;
        }
        using Action = void (Walk::*)();
        static const std::vector<std::pair<int, Action>> actions = {
            {14, &Walk::clickRow},
            {5, &Walk::doubleClickRow},
            {12, &Walk::pressKey},
            {10, &Walk::clickProperty},
            {12, &Walk::rightClickProperty},
            {16, &Walk::openDropDown},
            {9, &Walk::openAlert},
            {6, &Walk::switchSection},
            {3, &Walk::trayBrowseAllWindows},
            {8, &Walk::selectRestlessWindow},
            {5, &Walk::wait},
        };
        int total = 0;
        for (const auto& [weight, action] : actions)
            total += weight;
        int roll = static_cast<int>(pick(static_cast<std::size_t>(total)));
        for (const auto& [weight, action] : actions) {
            if (roll < weight) {
                (this->*action)();
                return;
            }
            roll -= weight;
        }
    }

    void wait() {
        note("wait");
        schedule(dwell());
    }

    // The rows of the shown browser: the window table or the process list.
    QTreeView* rows() const {
        if (WindowBrowserView* view = windows())
            return view->outline();
        if (ProcessBrowserView* view = processes())
            return view->list();
        return nullptr;
    }

    std::optional<QPoint> randomRow(QTreeView* view) {
        std::vector<QModelIndex> shown;
        for (QModelIndex index = view->indexAt(QPoint(4, 4)); index.isValid() && shown.size() < 40;
             index = view->indexBelow(index)) {
            if (view->visualRect(index).intersects(view->viewport()->rect()))
                shown.push_back(index);
        }
        if (shown.empty())
            return std::nullopt;
        const QRect rect = view->visualRect(shown[pick(shown.size())]);
        return QPoint(rect.left() + 4 +
                          static_cast<int>(pick(static_cast<std::size_t>(std::max(1, rect.width() - 8)))),
                      rect.center().y());
    }

    void clickRow() {
        QTreeView* view = rows();
        const auto at = view ? randomRow(view) : std::nullopt;
        if (!at) {
            wait();
            return;
        }
        note("click a row");
        schedule(pause());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, *at);
    }

    void doubleClickRow() {
        QTreeView* view = rows();
        const auto at = view ? randomRow(view) : std::nullopt;
        if (!at) {
            wait();
            return;
        }
        note("double-click a row");
        schedule(pause());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, *at);
    }

    void pressKey() {
        static constexpr std::pair<Qt::Key, const char*> keys[] = {
            {Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},
            {Qt::Key_Left, "Left"},     {Qt::Key_Right, "Right"},
            {Qt::Key_Tab, "Tab"},       {Qt::Key_Backtab, "Shift+Tab"},
            {Qt::Key_Escape, "Escape"}, {Qt::Key_PageDown, "Page Down"},
            {Qt::Key_Home, "Home"},
        };
        const auto& [key, name] = keys[pick(std::size(keys))];
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != mainWindow())
            target = rows() ? static_cast<QWidget*>(rows()) : mainWindow();
        note(std::string("key ") + name + " to " + target->metaObject()->className());
        schedule(pause());
        QTest::keyClick(target, key);
    }

    // A row of the detail's properties list: its label or its value.
    std::optional<QPoint> randomProperty(DetailPropertiesList* list) {
        if (!list || list->count() == 0)
            return std::nullopt;
        QListWidgetItem* item = list->item(static_cast<int>(pick(static_cast<std::size_t>(list->count()))));
        const QRect rect = list->visualItemRect(item);
        if (!rect.intersects(list->viewport()->rect()))
            return std::nullopt;
        const int x = pick(2) ? rect.left() + rect.width() / 5 : rect.left() + rect.width() * 3 / 4;
        return QPoint(x, rect.center().y());
    }

    void clickProperty() {
        DetailPropertiesList* list = detail() ? detail()->properties() : nullptr;
        const auto at = randomProperty(list);
        if (!at) {
            selectRestlessWindow();
            return;
        }
        note("click a property");
        schedule(pause());
        QWidget* target = list->viewport()->childAt(*at);
        const QPoint point = target ? target->mapFrom(list->viewport(), *at) : *at;
        QTest::mouseClick(target ? target : list->viewport(), Qt::LeftButton,
                          pick(4) == 0 ? Qt::ShiftModifier : Qt::KeyboardModifiers(), point);
    }

    void rightClickProperty() {
        DetailPropertiesList* list = detail() ? detail()->properties() : nullptr;
        const auto at = randomProperty(list);
        if (!at) {
            selectRestlessWindow();
            return;
        }
        ++opened_["properties menu"];
        note("right-click a property");
        schedule(pause());
        // A scroll area takes the mouse's context menu event through its viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, *at, list->viewport()->mapToGlobal(*at));
        QApplication::sendEvent(list->viewport(), &event);
    }

    void openDropDown() {
        WindowDetailView* pane = detail();
        std::vector<std::pair<std::string, std::function<void()>>> choices;
        if (pane) {
            choices.emplace_back("header menu", [pane] { pane->header()->moreButton()->showMenu(); });
            choices.emplace_back("copy menu", [pane] { pane->actionBar()->copyButton()->showMenu(); });
            choices.emplace_back("process actions menu",
                                 [pane] { pane->actionBar()->moreButton()->showMenu(); });
        }
        if (WindowBrowserView* view = windows()) {
            choices.emplace_back("Copy & Export menu", [view] {
                if (auto* button = qobject_cast<QToolButton*>(view->copyMenu()->parentWidget()))
                    button->showMenu();
            });
            choices.emplace_back("columns menu", [view] {
                QWidget* header = view->outline()->header()->viewport();
                const QPoint at(header->width() / 3, header->height() / 2);
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
                QApplication::sendEvent(header, &event);
            });
            choices.emplace_back("filter drop-down", [view] { view->filterPicker()->showPopup(); });
        }
        if (choices.empty()) {
            switchSection();
            return;
        }
        const auto& [name, open] = choices[pick(choices.size())];
        ++opened_[name];
        note("open the " + name);
        schedule(pause());
        open();
    }

    void openAlert() {
        WindowDetailView* pane = detail();
        if (!pane) {
            selectRestlessWindow();
            return;
        }
        std::vector<std::pair<std::string, QPushButton*>> buttons;
        for (QPushButton* button : {pane->actionBar()->quitButton(), pane->actionBar()->restartButton()}) {
            if (button->isEnabled())
                buttons.emplace_back((button == pane->actionBar()->quitButton() ? "Quit" : "Restart"),
                                     button);
        }
        if (buttons.empty()) {
            selectRestlessWindow();
            return;
        }
        const auto& [name, button] = buttons[pick(buttons.size())];
        ++opened_[name + " alert"];
        note("open the " + name + " alert");
        schedule(pause());
        button->click();
    }

    void switchSection() {
        static constexpr std::pair<SidebarSection, const char*> sections[] = {
            {SidebarSection::windows, "All Windows"},
            {SidebarSection::processes, "Applications & Processes"},
            {SidebarSection::about, "About"},
            {SidebarSection::inspect, "Inspect Window"},
        };
        const auto& [section, name] = sections[pick(std::size(sections))];
        note(std::string("sidebar: ") + name);
        schedule(pause());
        QListWidget* sidebar = mainWindow()->rootView()->sidebarList();
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == QLatin1String(name)) {
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                                  sidebar->visualItemRect(sidebar->item(i)).center());
                return;
            }
        }
        controller_.model().setSection(section);
    }

    void trayBrowseAllWindows() {
        note("tray: Browse All Windows");
        schedule(pause());
        browseAllWindows();
    }

    void browseAllWindows() {
        if (MenuBarController* tray = controller_.menuBar()) {
            for (QAction* action : tray->menu()->actions()) {
                if (action->text() == QLatin1String("Browse All Windows")) {
                    action->trigger();
                    return;
                }
            }
        }
        // What that item does when no tray shows it.
        controller_.showMainWindow(SidebarSection::windows);
    }

    void selectRestlessWindow() {
        WindowBrowserView* view = windows();
        if (!view) {
            trayBrowseAllWindows();
            return;
        }
        std::vector<WindowRow> fixtureRows;
        for (const WindowRow& row : view->model()->shown()) {
            if (row.window.ownerPID == fixturePid_)
                fixtureRows.push_back(row);
        }
        if (fixtureRows.empty()) {
            wait();
            return;
        }
        note("select a window of the other process");
        schedule(pause());
        view->model()->setSelection({fixtureRows[pick(fixtureRows.size())].id()});
    }

    AppController& controller_;
    std::mt19937 random_;
    const unsigned seed_;
    const int steps_;
    const std::int32_t fixturePid_;
    Openings& opened_;
    QObject context_;
    // PANEPROBE_WALK_TRACE=1 prints every step as it starts.
    const bool trace_ = std::getenv("PANEPROBE_WALK_TRACE") != nullptr;
    QElapsedTimer clock_;
    QEventLoop* loop_ = nullptr;
    int step_ = 0;
    bool ended_ = false;
    bool timedOut_ = false;
};

std::vector<unsigned> seeds() {
    if (const char* seed = std::getenv("PANEPROBE_WALK_SEED"); seed && *seed)
        return {static_cast<unsigned>(std::strtoul(seed, nullptr, 10))};
    return {1, 2, 3};
}

int stepsPerSeed() {
    if (const char* steps = std::getenv("PANEPROBE_WALK_STEPS"); steps && std::atoi(steps) > 0)
        return std::atoi(steps);
    return 150;
}

class InterfaceWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (getuid() == 0)
            GTEST_SKIP() << "the protection policy refuses root's processes";
        environment.set("XDG_CONFIG_HOME", config.path().toStdString());
        environment.set("PANEPROBE_DEFAULTS_SUITE", "interface-walk");
        AppSettings settings;
        settings.autoRefreshInterval = 1.0;
        SettingsStore(QtUserDefaults::suite("interface-walk")).save(settings);
        reportCrashesWithTheStep();
    }

    QTemporaryDir config;
    test::ScopedEnvironment environment;
};

TEST_F(InterfaceWalkTest, NothingInUseIsDestroyedByARefreshATimerOrASectionSwitch) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    const auto windows = fixture.waitForWindows();
    ASSERT_FALSE(windows.empty());
    RestlessWindow restless(windows.front());

    Openings opened;
    for (const unsigned seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AppController controller;
        controller.applicationWillFinishLaunching();
        controller.applicationDidFinishLaunching();
        controller.showMainWindow(SidebarSection::windows);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.mainWindow()));

        Walk walk(controller, seed, stepsPerSeed(), fixture.pid(), opened);
        EXPECT_TRUE(walk.run()) << currentStep;
        EXPECT_TRUE(fixture.isRunning()) << "a confirmation was accepted: " << currentStep;
        EXPECT_TRUE(controller.mainWindow()) << currentStep;
        controller.applicationWillTerminate();
    }
    // Long enough that every menu and alert opened several times.
    if (std::getenv("PANEPROBE_WALK_SEED") == nullptr) {
        for (const char* kind :
             {"properties menu", "header menu", "copy menu", "process actions menu", "Copy & Export menu",
              "columns menu", "filter drop-down", "Quit alert", "Restart alert"})
            EXPECT_GE(opened[kind], 3) << kind;
    }
    for (const auto& [kind, count] : opened)
        std::printf("opened %s: %d\n", kind.c_str(), count);
}

} // namespace
} // namespace paneprobe
