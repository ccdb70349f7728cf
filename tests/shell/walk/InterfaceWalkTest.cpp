// A seeded random walk of the program's interface on a real X server: the
// All Windows browser refreshes every second while another process's window
// moves and changes its title several times a second, and a second process
// closes its window and opens a new one while a menu or an alert is open.
// The walk uses real input, as the X server delivers a user's (xdotool's
// XTest events): it clicks rows and buttons, opens drop-downs and context
// menus with the mouse or the menu key, chooses their items by keyboard or
// mouse, presses keys and menu shortcuts wherever the focus is, switches
// sections and presses the hot key while alerts are open. Confirmations are
// always dismissed, never accepted. Run under AddressSanitizer by
// scripts/test, it finds whatever a refresh, a timer or a section switch
// deletes while a user still uses it.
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
#include "app/detail/WindowDetailModel.h"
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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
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

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifdef PANEPROBE_WALK_ASAN
// Qt's libraries are not instrumented: their reads and writes of freed memory
// go unseen. Freed memory filled with a pattern makes a pointer read from
// there fault, and the sanitizer reports that.
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=1048576:free_fill_byte=190";
}
#endif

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
    std::raise(signalNumber);
}

void reportCrashesWithTheStep() {
    // A stack of its own, so that an overflow of the main one is reported too.
    static std::vector<char> handlerStack(1 << 16);
    stack_t stack{};
    stack.ss_sp = handlerStack.data();
    stack.ss_size = handlerStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        ::sigaction(signalNumber, &action, nullptr);
}
#endif

// Real input: xdotool's XTest events reach the program through the X server
// as a user's do, with the focus, the grabs of open menus and the hot key's
// grab deciding where they go.
void xdotool(const QStringList& arguments) {
    // It may fail for a window that has just gone; it must run.
    const int status = QProcess::execute(QStringLiteral("xdotool"), arguments);
    EXPECT_GE(status, 0) << "xdotool did not run: " << currentStep;
}

void realKey(const QString& keys) {
    xdotool({"key", keys});
}

// Puts the pointer on a point of a widget, placed from where the X server
// has its window (the window manager may have moved it since Qt last heard),
// and clicks `count` times.
void realClick(QWidget* widget, const QPoint& at, const char* button = "1", bool shift = false,
               int count = 1) {
    QWidget* window = widget->window();
    // A widget scrolled partly out of its window is clicked inside the
    // window: xdotool takes a negative coordinate for an option.
    const QPoint mapped = widget->mapTo(window, at);
    const QPoint point(std::clamp(mapped.x(), 0, std::max(0, window->width() - 1)),
                       std::clamp(mapped.y(), 0, std::max(0, window->height() - 1)));
    // No --sync: it waits for ever when the pointer is there already. The
    // server handles the move before the click either way.
    QStringList arguments{"mousemove", "--window", QString::number(window->winId()),
                          QString::number(point.x()), QString::number(point.y())};
    if (shift)
        arguments << "keydown"
                  << "shift";
    arguments << "click";
    if (count > 1)
        arguments << "--repeat" << QString::number(count) << "--delay"
                  << "60";
    arguments << button;
    if (shift)
        arguments << "keyup"
                  << "shift";
    xdotool(arguments);
}

bool isAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state follows the command's closing parenthesis.
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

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

// A second process with one window at a time: on the walk's word it closes
// that window and opens a new one, as a program whose window goes away
// while the user still has its menu or alert open.
class ComingAndGoingWindow {
  public:
    ComingAndGoingWindow() { open(); }

    bool ok() const { return client_.ok() && window_ != XCB_WINDOW_NONE; }
    pid_t pid() const { return client_.ownerPid(); }
    std::uint32_t window() const { return window_; }

    void replace() {
        client_.destroy(window_);
        open();
    }

  private:
    void open() {
        ++opened_;
        test::TestWindowSpec spec;
        spec.netWmName = "Coming and going " + std::to_string(opened_);
        spec.pid = static_cast<std::uint32_t>(client_.ownerPid());
        spec.instanceName = "coming-and-going";
        spec.className = "ComingAndGoing";
        spec.deleteProtocol = true;
        // The screen's lower left corner, clear of the main window.
        spec.x = 8;
        spec.y = 900;
        spec.width = 160;
        spec.height = 100;
        spec.map = false;
        spec.waitUntilShown = false;
        window_ = client_.create(spec);
        if (window_ == XCB_WINDOW_NONE)
            return;
        // A user time of 0: the window manager does not give it the focus,
        // which stays with the menu or the alert the walk has open.
        const std::uint32_t never = 0;
        client_.setProperty(window_, "_NET_WM_USER_TIME", "CARDINAL", 32, &never, 1);
        xcb_map_window(client_.connection(), window_);
        xcb_flush(client_.connection());
    }

    // It lets go of the test's output, and ends when the test does, even
    // when the test crashes. It keeps its connection, as a real client does,
    // so that its process actions and their alerts are offered.
    test::XTestClient client_{test::XTestClient::OwnedByChild{
        "/bin/sh", {"-c", "exec </dev/null >/dev/null 2>&1; while kill -0 $PPID; do sleep 1; done"}, true}};
    std::uint32_t window_ = XCB_WINDOW_NONE;
    int opened_ = 0;
};

// What the walk opened, by kind, over all its seeds.
using Openings = std::map<std::string, int>;

// The hot key the walk's settings register.
const char* const kHotKey = "ctrl+alt+super+w";

class Walk {
  public:
    Walk(AppController& controller, unsigned seed, int steps, std::int32_t fixturePid,
         ComingAndGoingWindow& comingAndGoing, Openings& opened)
        : controller_(controller), random_(seed), seed_(seed), steps_(steps), fixturePid_(fixturePid),
          comingAndGoing_(comingAndGoing), opened_(opened) {}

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
        static constexpr int pauses[] = {50, 80, 150, 300};
        return std::chrono::milliseconds(pauses[pick(std::size(pauses))]);
    }

    // Long enough for a refresh to come while something is open.
    std::chrono::milliseconds dwell() { return std::chrono::milliseconds(pick(2) ? 1000 : 500); }

    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    void note(const std::string& what) {
        std::snprintf(currentStep, sizeof currentStep, "seed %u step %d: %s", seed_, step_, what.c_str());
        if (trace_)
            std::fprintf(stderr, "%8lld ms  %s\n", static_cast<long long>(clock_.elapsed()), currentStep);
    }

    static std::string nameOf(const QWidget* widget) {
        return widget ? widget->metaObject()->className() : "nothing";
    }

    // A step books the next one once it has sent its input: the X server
    // delivers that later, and the menu or alert it opens may run the
    // following steps in an event loop of its own. A step that calls the
    // program directly books the next one first.
    void step() {
        if (ended_)
            return;
        ++step_;
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        countShown(popup, seenPopup_, "menus shown");
        countShown(modal, seenModal_, "alerts shown");
        // What is open comes first: an inspection's result waits for an
        // open alert.
        if (step_ > steps_ || timedOut_)
            closeEverything(modal, popup);
        else if (popup)
            onPopup(popup);
        else if (modal)
            onAlert(modal);
        else if (controller_.isInspecting())
            onInspection();
        else
            onWindow();
    }

    // What the real input opened, counted once each.
    void countShown(QWidget* open, QPointer<QWidget>& seen, const char* kind) {
        if (open && open != seen) {
            seen = open;
            ++opened_[kind];
        }
    }

    void closeEverything(QWidget* modal, QWidget* popup) {
        const bool inspecting = controller_.isInspecting();
        if (!popup && !modal && !inspecting) {
            note("walk ended");
            ended_ = true;
            loop_->quit();
            return;
        }
        ++closing_;
        if (closing_ > 40) {
            note("what is open does not close");
            loop_->quit();
            return;
        }
        note("closing what is still open");
        schedule(200ms);
        if (closing_ <= 10) {
            realKey(QStringLiteral("Escape"));
        } else if (popup || modal) {
            // The focus went where no key of ours reaches.
            QTest::keyClick(popup ? popup : modal, Qt::Key_Escape);
        } else {
            controller_.cancelInspection();
        }
    }

    // ------------------------------------------------- the other process

    bool paneShows(std::uint32_t window) const {
        WindowDetailView* pane = detail();
        return pane && pane->model() && pane->model()->window().id == window;
    }

    // Whether the shown pane is of the window that comes and goes.
    bool paneShowsComingAndGoing() const { return paneShows(comingAndGoing_.window()); }

    // `under` names what is open: a menu, an alert or nothing.
    void windowGoes(const std::string& under) {
        if (paneShowsComingAndGoing()) {
            ++opened_["its window gone under the " + under];
            if (QApplication::activePopupWidget())
                ++opened_["its window gone under a menu"];
            else if (QApplication::activeModalWidget())
                ++opened_["its window gone under an alert"];
        }
        note("the other process closes its window under " + under + " and opens a new one");
        const std::uint32_t gone = comingAndGoing_.window();
        comingAndGoing_.replace();
        scheduleOnceGone(gone, 0ms);
    }

    // The next step once a refresh has seen the window gone: the browser
    // no longer lists it, or the pane no longer shows it.
    void scheduleOnceGone(std::uint32_t gone, std::chrono::milliseconds waited) {
        static constexpr auto poll = 50ms;
        QTimer::singleShot(poll, &context_, [this, gone, waited] {
            bool seen = !paneShows(gone);
            if (WindowBrowserView* view = windows())
                seen = std::ranges::none_of(view->model()->rows(),
                                            [gone](const WindowRow& row) { return row.window.id == gone; });
            // Auto-refresh may be off, or the section shows no list.
            if (seen || waited >= 3s)
                schedule(pause());
            else
                scheduleOnceGone(gone, waited + poll);
        });
    }

    // ---------------------------------------------------------- inspection

    void onInspection() {
        const int roll = static_cast<int>(pick(100));
        if (roll < 55) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            const int x = screen.left() + static_cast<int>(pick(static_cast<std::size_t>(screen.width())));
            const int y = screen.top() + static_cast<int>(pick(static_cast<std::size_t>(screen.height())));
            note("inspection: click at " + std::to_string(x) + "," + std::to_string(y));
            xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
            schedule(dwell());
        } else if (roll < 75) {
            note("inspection: Escape");
            realKey(QStringLiteral("Escape"));
            schedule(pause());
        } else if (roll < 85) {
            note("inspection: the hot key again");
            realKey(QString::fromLatin1(kHotKey));
            schedule(pause());
        } else {
            note("inspection: wait");
            schedule(dwell());
        }
    }

    // ---------------------------------------------------------------- alerts

    static QAbstractButton* cancelButton(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            return box->escapeButton();
        for (auto* buttons : modal->findChildren<QDialogButtonBox*>()) {
            if (QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel))
                return cancel;
        }
        return nullptr;
    }

    void onAlert(QWidget* modal) {
        // Most often where it matters: under an alert of that window's pane,
        // always the first time.
        if (paneShowsComingAndGoing() && (opened_["its window gone under an alert"] == 0 || pick(100) < 30)) {
            windowGoes(lastOpened_);
            return;
        }
        const int roll = static_cast<int>(pick(100));
        QAbstractButton* cancel = cancelButton(modal);
        if (roll < 15 && cancel && cancel->isVisible()) {
            note("alert: click " + cancel->text().toStdString());
            realClick(cancel, cancel->rect().center());
            schedule(pause());
        } else if (roll < 40) {
            note("alert: Escape");
            realKey(QStringLiteral("Escape"));
            schedule(pause());
        } else if (roll < 50) {
            windowGoes(lastOpened_);
        } else if (roll < 62) {
            const std::size_t section = 1 + pick(5);
            note("alert: Ctrl+" + std::to_string(section));
            realKey(QStringLiteral("ctrl+%1").arg(section));
            schedule(pause());
        } else if (roll < 75) {
            // The inspection's result switches the section.
            note("alert: the hot key");
            realKey(QString::fromLatin1(kHotKey));
            schedule(dwell());
        } else if (roll < 83) {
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
        if (paneShowsComingAndGoing() && pick(100) < 20) {
            windowGoes(lastOpened_);
            return;
        }
        const int roll = static_cast<int>(pick(100));
        if (roll < 19) {
            note("pop-up: Escape");
            realKey(QStringLiteral("Escape"));
            schedule(pause());
        } else if (roll < 39) {
            static constexpr const char* arrows[] = {"Down", "Down", "Up", "Right", "Left"};
            const char* arrow = arrows[pick(std::size(arrows))];
            note(std::string("pop-up: ") + arrow);
            realKey(QString::fromLatin1(arrow));
            schedule(pause());
        } else if (roll < 54) {
            chooseByKeyboard(menu);
        } else if (roll < 74) {
            chooseByMouse(popup, menu);
        } else if (roll < 82) {
            windowGoes(lastOpened_);
        } else {
            note("wait with the pop-up open");
            schedule(dwell());
        }
    }

    // Items that start nothing outside the test: no launches, no file
    // manager; the ones that open alerts or switch sections are wanted.
    static bool safe(const QAction* action) {
        if (!action)
            return false;
        const QString text = action->text();
        for (const char* unsafe : {"Open Application", "Activate", "File Manager", "Reveal", "Show in"}) {
            if (text.contains(QLatin1String(unsafe)))
                return false;
        }
        return action->isEnabled() && action->isVisible() && !action->isSeparator() && !action->menu() &&
               !text.isEmpty();
    }

    // Return on the item the keys or the pointer made active; a list's
    // pop-up (the filter's) has only harmless rows.
    void chooseByKeyboard(QMenu* menu) {
        if (menu && !safe(menu->activeAction())) {
            note("pop-up: Down");
            realKey(QStringLiteral("Down"));
            schedule(pause());
            return;
        }
        if (menu)
            countOpening(menu->activeAction()->text());
        note("pop-up: Return on \"" + (menu ? menu->activeAction()->text().toStdString() : "a row") + "\"");
        realKey(QStringLiteral("Return"));
        schedule(pause());
    }

    void chooseByMouse(QWidget* popup, QMenu* menu) {
        std::vector<QAction*> items;
        if (menu) {
            for (QAction* action : menu->actions()) {
                if (safe(action) && !menu->actionGeometry(action).isEmpty())
                    items.push_back(action);
            }
        }
        if (items.empty()) {
            note("pop-up: click outside it");
            realClick(popup, QPoint(-20, popup->height() / 2));
            schedule(pause());
            return;
        }
        QAction* item = items[pick(items.size())];
        countOpening(item->text());
        note("pop-up: click \"" + item->text().toStdString() + "\"");
        realClick(menu, menu->actionGeometry(item).center());
        schedule(pause());
    }

    void opening(const std::string& kind) {
        ++opened_[kind];
        lastOpened_ = kind;
    }

    // The alerts that menu items open.
    void countOpening(const QString& item) {
        if (item.startsWith(QLatin1String("Close Window")))
            opening("Close Window alert");
        else if (item.startsWith(QLatin1String("Force Quit")))
            opening("Force Quit alert");
        else if (item.startsWith(QLatin1String("Export Shown Rows")))
            opening("CSV save panel");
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

    static bool usable(const QWidget* widget) {
        return widget && widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty();
    }

    using Action = void (Walk::*)();

    void onWindow() {
        MainWindow* main = mainWindow();
        if (!main || !main->isVisible() || main->isMinimized()) {
            note("show the main window");
            schedule(pause());
            controller_.showMainWindow();
            return;
        }
        if (QWidget* active = QApplication::activeWindow(); active && active != main) {
            onOtherWindow(active);
            return;
        }
        if (!QApplication::activeWindow()) {
            // As a click on the window's task-bar entry does.
            note("activate the main window");
            xdotool({"windowactivate", QString::number(main->winId())});
            schedule(pause());
            return;
        }
        // The pane of the window that comes and goes: its menus and alerts,
        // an alert first until one has seen the window go.
        if (paneShowsComingAndGoing() && opened_["its window gone under an alert"] == 0 && pick(100) < 50) {
            openAlert();
            return;
        }
        if (paneShowsComingAndGoing() && pick(100) < 50) {
            static constexpr Action itsPane[] = {&Walk::openDropDown,       &Walk::openHeaderMenu,
                                                 &Walk::openProcessActions, &Walk::openProcessActions,
                                                 &Walk::openAlert,          &Walk::openAlert,
                                                 &Walk::openContextMenu,    &Walk::openContextMenu};
            (this->*itsPane[pick(std::size(itsPane))])();
            return;
        }
        if (WindowBrowserView* view = windows(); view && !view->autoRefreshToggle()->isChecked()) {
            note("turn Auto-refresh on");
            realClick(view->autoRefreshToggle(), QPoint(8, view->autoRefreshToggle()->height() / 2));
            schedule(pause());
            return;
        }
        static const std::vector<std::pair<int, Action>> actions = {
            {12, &Walk::clickRow},
            {4, &Walk::doubleClickRow},
            {10, &Walk::pressKey},
            {12, &Walk::pressShortcut},
            {8, &Walk::clickProperty},
            {10, &Walk::openContextMenu},
            {16, &Walk::openDropDown},
            {8, &Walk::openAlert},
            {6, &Walk::switchSection},
            {2, &Walk::trayBrowseAllWindows},
            {10, &Walk::selectOtherWindow},
            {2, &Walk::windowGoesNow},
            {4, &Walk::wait},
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

    // Another window of the program has the focus: Settings, most often.
    void onOtherWindow(QWidget* active) {
        const int roll = static_cast<int>(pick(100));
        if (roll < 35) {
            pressShortcut();
        } else if (roll < 50) {
            note("key Tab in " + nameOf(active));
            realKey(QStringLiteral("Tab"));
            schedule(pause());
        } else {
            note("close " + nameOf(active) + " with Ctrl+W");
            realKey(QStringLiteral("ctrl+w"));
            schedule(pause());
        }
    }

    void wait() {
        note("wait");
        schedule(dwell());
    }

    void windowGoesNow() { windowGoes("nothing"); }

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
        const QRect rect = view->visualRect(shown[pick(shown.size())]).intersected(view->viewport()->rect());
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
        realClick(view->viewport(), *at);
        schedule(pause());
    }

    void doubleClickRow() {
        QTreeView* view = rows();
        const auto at = view ? randomRow(view) : std::nullopt;
        if (!at) {
            wait();
            return;
        }
        note("double-click a row");
        realClick(view->viewport(), *at, "1", false, 2);
        schedule(pause());
    }

    void pressKey() {
        static constexpr const char* keys[] = {"Up",     "Down", "Left", "Right", "Tab", "shift+Tab",
                                               "Escape", "Next", "Home", "space", "Menu"};
        const char* key = keys[pick(std::size(keys))];
        if (std::strcmp(key, "Menu") == 0)
            lastOpened_ = "menu of the menu key";
        note(std::string("key ") + key + " to " + nameOf(QApplication::focusWidget()));
        realKey(QString::fromLatin1(key));
        schedule(pause());
    }

    // The menu bar's shortcuts, wherever the focus is; the editing ones and
    // the sections' most often. Quit is left out: it would end the test.
    void pressShortcut() {
        static constexpr const char* common[] = {"ctrl+c", "ctrl+v",       "ctrl+x", "ctrl+a",
                                                 "ctrl+z", "shift+ctrl+z", "ctrl+f", "ctrl+1",
                                                 "ctrl+2", "ctrl+3",       "ctrl+4", "ctrl+5"};
        static constexpr const char* others[] = {"ctrl+comma",   "ctrl+r", "ctrl+w",
                                                 "ctrl+h",       "ctrl+m", "ctrl+0",
                                                 "ctrl+super+s", "F11",    "ctrl+shift+i"};
        const char* keys = pick(10) < 7 ? common[pick(std::size(common))] : others[pick(std::size(others))];
        note(std::string("shortcut ") + keys + " to " + nameOf(QApplication::focusWidget()));
        realKey(QString::fromLatin1(keys));
        schedule(pause());
    }

    // A row of the detail's properties list: its label or its value.
    std::optional<QPoint> randomProperty(DetailPropertiesList* list) {
        if (!list || list->count() == 0 || !usable(list->viewport()))
            return std::nullopt;
        QListWidgetItem* item = list->item(static_cast<int>(pick(static_cast<std::size_t>(list->count()))));
        const QRect rect = list->visualItemRect(item);
        if (!rect.intersects(list->viewport()->rect()))
            return std::nullopt;
        const int x = pick(2) ? rect.left() + rect.width() / 5 : rect.left() + rect.width() * 3 / 4;
        return QPoint(x, rect.intersected(list->viewport()->rect()).center().y());
    }

    void clickProperty() {
        DetailPropertiesList* list = detail() ? detail()->properties() : nullptr;
        const auto at = randomProperty(list);
        if (!at) {
            selectOtherWindow();
            return;
        }
        const bool shift = pick(4) == 0;
        note(shift ? "shift-click a property" : "click a property");
        realClick(list->viewport(), *at, "1", shift);
        schedule(pause());
    }

    // The properties list's menu: a right-click on a row, or the menu key
    // where the list has the focus.
    void openContextMenu() {
        DetailPropertiesList* list = detail() ? detail()->properties() : nullptr;
        if (list && list->hasFocus() && pick(2)) {
            opening("properties menu");
            note("menu key in the properties list");
            realKey(QStringLiteral("Menu"));
            schedule(pause());
            return;
        }
        const auto at = randomProperty(list);
        if (!at) {
            selectOtherWindow();
            return;
        }
        opening("properties menu");
        note("right-click a property");
        realClick(list->viewport(), *at, "3");
        schedule(pause());
    }

    void openDropDown() {
        std::vector<std::pair<std::string, std::function<void()>>> choices;
        auto button = [&](const std::string& name, QWidget* widget, bool atTheArrow = false) {
            if (usable(widget))
                choices.emplace_back(name, [widget, atTheArrow] {
                    realClick(widget, atTheArrow ? QPoint(widget->width() - 5, widget->height() / 2)
                                                 : widget->rect().center());
                });
        };
        if (WindowDetailView* pane = detail()) {
            button("header menu", pane->header()->moreButton());
            // A split button: its menu opens from the arrow.
            button("copy menu", pane->actionBar()->copyButton(), true);
            button("process actions menu", pane->actionBar()->moreButton());
        }
        if (WindowBrowserView* view = windows()) {
            button("Copy & Export menu", view->copyMenu()->parentWidget());
            button("filter drop-down", view->filterPicker());
            if (QWidget* header = view->outline()->header()->viewport(); usable(header))
                choices.emplace_back("columns menu", [header] {
                    realClick(header, QPoint(header->width() / 3, header->height() / 2), "3");
                });
        }
        if (choices.empty()) {
            switchSection();
            return;
        }
        const auto& [name, open] = choices[pick(choices.size())];
        opening(name);
        note("open the " + name);
        open();
        schedule(pause());
    }

    // The header's menu: highlight, reveal, copy.
    void openHeaderMenu() {
        QToolButton* more = detail() ? detail()->header()->moreButton() : nullptr;
        if (!usable(more)) {
            openDropDown();
            return;
        }
        opening("header menu");
        note("open the header menu");
        realClick(more, more->rect().center());
        schedule(pause());
    }

    // The action bar's "…": Close Window and Force Quit.
    void openProcessActions() {
        QToolButton* more = detail() ? detail()->actionBar()->moreButton() : nullptr;
        if (!usable(more)) {
            openDropDown();
            return;
        }
        opening("process actions menu");
        note("open the process actions menu");
        realClick(more, more->rect().center());
        schedule(pause());
    }

    void openAlert() {
        WindowDetailView* pane = detail();
        if (!pane) {
            selectOtherWindow();
            return;
        }
        std::vector<std::pair<std::string, QPushButton*>> buttons;
        for (QPushButton* button : {pane->actionBar()->quitButton(), pane->actionBar()->restartButton()}) {
            if (usable(button))
                buttons.emplace_back((button == pane->actionBar()->quitButton() ? "Quit" : "Restart"),
                                     button);
        }
        if (buttons.empty()) {
            selectOtherWindow();
            return;
        }
        const auto& [name, button] = buttons[pick(buttons.size())];
        opening(name + " alert");
        note("open the " + name + " alert");
        realClick(button, button->rect().center());
        schedule(pause());
    }

    // A click on the sidebar, or the View menu's shortcut.
    void switchSection() {
        static constexpr std::pair<const char*, const char*> sections[] = {
            {"All Windows", "ctrl+2"},
            {"Applications & Processes", "ctrl+3"},
            {"About", "ctrl+5"},
            {"Inspect Window", "ctrl+1"},
        };
        const auto& [name, keys] = sections[pick(std::size(sections))];
        QListWidget* sidebar = mainWindow()->rootView()->sidebarList();
        if (pick(2) && usable(sidebar->viewport())) {
            for (int i = 0; i < sidebar->count(); ++i) {
                if (sidebar->item(i)->text() == QLatin1String(name)) {
                    note(std::string("sidebar: ") + name);
                    realClick(sidebar->viewport(), sidebar->visualItemRect(sidebar->item(i)).center());
                    schedule(pause());
                    return;
                }
            }
        }
        note(std::string("section shortcut ") + keys + ": " + name);
        realKey(QString::fromLatin1(keys));
        schedule(pause());
    }

    void trayBrowseAllWindows() {
        note("tray: Browse All Windows");
        schedule(pause());
        browseAllWindows();
    }

    // The tray's menu is the panel's to show; its item is triggered here.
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

    // A window of the fixture or the one that comes and goes, half the time
    // the latter.
    void selectOtherWindow() {
        WindowBrowserView* view = windows();
        if (!view) {
            trayBrowseAllWindows();
            return;
        }
        std::vector<WindowRow> fixtureRows;
        std::optional<WindowRow> comingAndGoing;
        for (const WindowRow& row : view->model()->shown()) {
            if (row.window.ownerPID == fixturePid_)
                fixtureRows.push_back(row);
            else if (row.window.id == comingAndGoing_.window())
                comingAndGoing = row;
        }
        const bool thatOne = comingAndGoing && (fixtureRows.empty() || pick(2) == 0);
        if (!thatOne && fixtureRows.empty()) {
            wait();
            return;
        }
        note(thatOne ? "select the window that comes and goes" : "select a window of the fixture");
        schedule(pause());
        view->model()->setSelection(
            {thatOne ? comingAndGoing->id() : fixtureRows[pick(fixtureRows.size())].id()});
    }

    AppController& controller_;
    std::mt19937 random_;
    const unsigned seed_;
    const int steps_;
    const std::int32_t fixturePid_;
    ComingAndGoingWindow& comingAndGoing_;
    Openings& opened_;
    QObject context_;
    // PANEPROBE_WALK_TRACE=1 prints every step as it starts.
    const bool trace_ = std::getenv("PANEPROBE_WALK_TRACE") != nullptr;
    QElapsedTimer clock_;
    QEventLoop* loop_ = nullptr;
    QPointer<QWidget> seenPopup_;
    QPointer<QWidget> seenModal_;
    // What the walk opened last, for the report of a window gone under it.
    std::string lastOpened_ = "nothing";
    int step_ = 0;
    int closing_ = 0;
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
        settings.globalShortcutEnabled = true;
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
    ComingAndGoingWindow comingAndGoing;
    ASSERT_TRUE(comingAndGoing.ok());

    Openings opened;
    for (const unsigned seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AppController controller;
        controller.applicationWillFinishLaunching();
        controller.applicationDidFinishLaunching();
        controller.showMainWindow(SidebarSection::windows);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.mainWindow()));

        Walk walk(controller, seed, stepsPerSeed(), fixture.pid(), comingAndGoing, opened);
        EXPECT_TRUE(walk.run()) << currentStep;
        EXPECT_TRUE(fixture.isRunning()) << "a confirmation was accepted: " << currentStep;
        EXPECT_TRUE(isAlive(comingAndGoing.pid())) << "a confirmation was accepted: " << currentStep;
        EXPECT_TRUE(controller.mainWindow()) << currentStep;
        controller.applicationWillTerminate();
    }
    // Long enough that the walk opened every menu and alert, its real input
    // opened menus and alerts many times, and the window went away under a
    // menu and an alert of its own pane. Real input makes the counts vary
    // from run to run; the floors leave room for that.
    if (std::getenv("PANEPROBE_WALK_SEED") == nullptr) {
        for (const char* kind : {"properties menu", "header menu", "copy menu", "process actions menu",
                                 "Copy & Export menu", "columns menu", "filter drop-down", "Quit alert",
                                 "Restart alert", "its window gone under an alert"})
            EXPECT_GE(opened[kind], 1) << kind;
        EXPECT_GE(opened["menus shown"], 10);
        EXPECT_GE(opened["alerts shown"], 5);
        EXPECT_GE(opened["its window gone under a menu"], 2);
    }
    for (const auto& [kind, count] : opened)
        std::printf("opened %s: %d\n", kind.c_str(), count);
}

} // namespace
} // namespace paneprobe
