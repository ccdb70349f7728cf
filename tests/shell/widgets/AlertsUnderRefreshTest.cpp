// Alerts and save panels whose window goes away while they are open, and the
// hot key pressed under an open alert: the program, driven through real
// clicks and keys, keeps running, acts only on what the user confirmed and
// says when it could not.
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/browsers/WindowOutlineModel.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/WindowDetailModel.h"
#include "app/detail/WindowDetailView.h"
#include "app/services/HotKeyCenter.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/RootView.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "platform/x11/X11Clients.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ControllerSupport.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;
using test::xdotool;

constexpr const char* kSuite = "alerts-under-refresh";

// Runs `then` once, on the next turn of whichever event loop runs when an
// alert first shows: a program that ran the alert in a loop of its own
// would meet what follows inside that loop, as a user's keys would.
class OnAlertShown : public QObject {
  public:
    explicit OnAlertShown(std::function<void()> then) : then_(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~OnAlertShown() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool done = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (then_ && event->type() == QEvent::Show && qobject_cast<QMessageBox*>(object)) {
            QTimer::singleShot(0, this, [this, then = std::exchange(then_, {})] {
                then();
                done = true;
            });
        }
        return false;
    }

  private:
    std::function<void()> then_;
};

class AlertsUnderRefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(XGrabs::connection(), nullptr) << "the tests need Qt on the xcb platform";
        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        AppSettings settings;
        settings.globalShortcutEnabled = true;
        settings.autoRefreshInterval = 1.0;
        SettingsStore(QtUserDefaults::suite(kSuite)).save(settings);
        controller = test::launchController();
        controller->showMainWindow(SidebarSection::windows);
        ASSERT_TRUE(pumpUntil([&] {
            if (!controller->mainWindow()->isVisible() || !browser())
                return false;
            test::XTestClient client;
            const auto state =
                test::windowState(client, static_cast<xcb_window_t>(controller->mainWindow()->winId()));
            // Mapped, and Qt has heard of the size the window manager gave it.
            return state && state->viewable && state->frame.width() == controller->mainWindow()->width() &&
                   state->frame.height() == controller->mainWindow()->height();
        }));
        // Counts the hot key presses the program has handled.
        const std::function<void()> action = HotKeyCenter::shared().action;
        HotKeyCenter::shared().action = [this, action] {
            ++hotKeyPresses;
            action();
        };
    }

    void TearDown() override {
        test::terminateController(controller);
        QtUserDefaults::removePersistentDomain(kSuite);
        pumpUntil([] { return true; });
    }

    WindowBrowserView* browser() const {
        MainWindow* window = controller->mainWindow();
        return window ? dynamic_cast<WindowBrowserView*>(window->rootView()->sectionView()) : nullptr;
    }

    // Clicks the middle of an area of a widget with the real pointer.
    static void click(QWidget* widget, const QRect& area) {
        // Where the layouts put it once they have settled: the same place
        // twice in a row.
        QRect last;
        ASSERT_TRUE(pumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRect now(widget->mapToGlobal(area.topLeft()), area.size());
            return widget->isVisible() && std::exchange(last, now) == now;
        }));
        const QPoint middle = widget->mapToGlobal(area.center());
        ASSERT_EQ(xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y()),
                           "click", "1"}),
                  0);
    }

    static void clickItem(QMenu* menu, const QString& text) {
        ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                click(menu, menu->actionGeometry(action));
                return;
            }
        }
        FAIL() << "no item " << text.toStdString();
    }

    // Opens a tool button's menu with a click and clicks one of its items.
    // The button runs its menu in an event loop of Qt's own, so the item is
    // clicked from inside that loop.
    static void chooseFromButton(QToolButton* button, QMenu* menu, const QString& text) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, text, once] {
            QObject::disconnect(*once);
            QTimer::singleShot(0, menu, [menu, text] { clickItem(menu, text); });
        });
        click(button, button->rect());
    }

    // Keys typed into the window of a widget, once the window manager has
    // made it the active one.
    static void type(QWidget* widget, const QStringList& keys) {
        QStringList arguments{"windowactivate", "--sync", QString::number(widget->window()->winId())};
        arguments << keys;
        ASSERT_EQ(xdotool(arguments), 0);
    }

    // Turns Auto-refresh on with a click, lists the window and selects its
    // row with a click; the pane once its process facts are in.
    WindowDetailView* select(std::uint32_t window) {
        WindowBrowserView* view = browser();
        view->model()->refresh();
        // In front of the other clients' windows.
        EXPECT_EQ(xdotool({"windowactivate", "--sync", QString::number(view->window()->winId())}), 0);
        QCheckBox* autoRefresh = view->autoRefreshToggle();
        // Its box, at the start of the line.
        click(autoRefresh, QRect(0, 0, autoRefresh->height(), autoRefresh->height()));
        EXPECT_TRUE(pumpUntil([&] { return view->model()->autoRefresh(); }));
        WindowOutline* outline = view->outline();
        QModelIndex row;
        EXPECT_TRUE(pumpUntil([&] {
            row = outline->outlineModel()->indexOfWindow(window);
            return row.isValid();
        }));
        if (!row.isValid())
            return nullptr;
        outline->scrollTo(row);
        click(outline->viewport(), outline->visualRect(row));
        WindowDetailView* pane = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            pane = view->detailPane();
            return pane && pane->model()->id() == window && !pane->model()->loading();
        }));
        return pane;
    }

    // The program's open alert or panel, once it shows.
    template <class Dialog> static Dialog* shown() {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }

    test::ScopedEnvironment environment;
    std::unique_ptr<AppController> controller;
    int hotKeyPresses = 0;
};

TEST_F(AlertsUnderRefreshTest, AnAlertWhoseWindowGoesClosesAndSaysNothingWasDone) {
    const struct {
        const char* name;
        QString question;
        std::function<void(DetailActionBar*)> open;
    } cases[] = {
        {"the … drop-down's Close Window", QStringLiteral("Close this window?"),
         [](DetailActionBar* bar) {
             chooseFromButton(bar->moreButton(), bar->moreMenu(), QStringLiteral("Close Window…"));
         }},
        {"the Quit button", QString(),
         [](DetailActionBar* bar) { click(bar->quitButton(), bar->quitButton()->rect()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another program, which quits while the alert is open.
        test::FixtureProcess fixture;
        ASSERT_TRUE(fixture.started()) << fixture.launchError();
        const std::vector<std::uint32_t> windows = fixture.waitForWindows();
        ASSERT_FALSE(windows.empty());
        const std::uint32_t window = windows.front();

        WindowDetailView* pane = select(window);
        ASSERT_TRUE(pane);
        const QPointer<WindowDetailModel> asked = pane->model();
        const QString appName = QString::fromStdString(asked->appName());
        ASSERT_TRUE(pumpUntil([&] { return asked->closeAvailability().isUnique(); }));
        QString question;
        QString text;
        OnAlertShown whileOpen([&] {
            QMessageBox* alert = shown<QMessageBox>();
            ASSERT_TRUE(alert);
            question = alert->text();
            // The window goes; the refresh retires the pane behind the alert.
            fixture.stop();
            ASSERT_TRUE(pumpUntil([&] { return browser()->detailPane() == nullptr; }, 15s));
            // Escape on what is open now.
            QMessageBox* open = shown<QMessageBox>();
            ASSERT_TRUE(open);
            text = open->text();
            type(open, {"key", "Escape"});
        });
        c.open(pane->actionBar());
        ASSERT_TRUE(pumpUntil([&] { return whileOpen.done; }, 30s));
        ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(question, c.question.isEmpty() ? QStringLiteral("Quit %1?").arg(appName) : c.question);
        // What was open then was the notice: the question closed with its
        // window.
        EXPECT_EQ(text, QStringLiteral("%1's window has closed; nothing was done.").arg(appName));
        if (asked) {
            EXPECT_FALSE(asked->message()) << "nothing was done";
        }
        EXPECT_TRUE(controller->mainWindow()->isVisible());
        browser()->model()->setAutoRefresh(false);
    }
}

TEST_F(AlertsUnderRefreshTest, TheCsvSavePanelWritesTheRowsItOpenedOnWhileTheListChanges) {
    test::XTestClient client(test::XTestClient::OwnedByChild{});
    ASSERT_TRUE(client.ok());
    test::TestWindowSpec spec;
    spec.netWmName = "Exported and gone";
    spec.y = 960;
    spec.x = 0;
    spec.width = 160;
    spec.height = 100;
    const xcb_window_t window = client.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(select(window));

    auto* copy = qobject_cast<QToolButton*>(browser()->copyMenu()->parentWidget());
    ASSERT_TRUE(copy);
    chooseFromButton(copy, browser()->copyMenu(), QStringLiteral("Export Shown Rows as CSV…"));
    QFileDialog* panel = shown<QFileDialog>();
    ASSERT_TRUE(panel);

    // The window goes and the list follows while the panel is open.
    client.destroy(window);
    ASSERT_TRUE(pumpUntil(
        [&] { return !browser()->outline()->outlineModel()->indexOfWindow(window).isValid(); }, 15s));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("rows.csv"));
    type(panel, {"key", "ctrl+a", "type", file});
    type(panel, {"key", "Return"});
    ASSERT_TRUE(
        pumpUntil([&] { return QFile::exists(file) && QApplication::activeModalWidget() == nullptr; }));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(("\"" + std::to_string(window) + "\"").c_str()))
        << "the rows shown when it opened";
    EXPECT_TRUE(controller->mainWindow()->isVisible());
}

TEST_F(AlertsUnderRefreshTest, TheHotKeyWaitsForAnOpenAlertAndTheConfirmedQuitRuns) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    const std::vector<std::uint32_t> windows = fixture.waitForWindows();
    ASSERT_FALSE(windows.empty());
    WindowDetailView* pane = select(windows.front());
    ASSERT_TRUE(pane);
    DetailActionBar* bar = pane->actionBar();
    click(bar->quitButton(), bar->quitButton()->rect());
    QMessageBox* alert = shown<QMessageBox>();
    ASSERT_TRUE(alert);

    // The hot key under the alert: nothing hides and no inspection starts.
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return hotKeyPresses == 1; }));
    EXPECT_FALSE(controller->isInspecting());
    EXPECT_TRUE(controller->mainWindow()->isVisible());
    EXPECT_TRUE(alert->isVisible());

    // Quit, clicked: the fixture quits.
    QAbstractButton* quit = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        if (alert->buttonRole(button) != QMessageBox::RejectRole)
            quit = button;
    }
    ASSERT_TRUE(quit);
    click(quit, quit->rect());
    EXPECT_TRUE(pumpUntil([&] { return !fixture.isRunning(); }, 15s)) << "the confirmed quit ran";

    // The hot key's inspection starts once the alert has closed; pressed
    // again, it ends.
    ASSERT_TRUE(pumpUntil([&] { return controller->isInspecting(); }));
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !controller->isInspecting(); }));
    EXPECT_TRUE(test::othersCanGrab());
}

TEST_F(AlertsUnderRefreshTest, TheHotKeyWaitsForTheNoticeOfAWithdrawnAlert) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    const std::vector<std::uint32_t> windows = fixture.waitForWindows();
    ASSERT_FALSE(windows.empty());
    WindowDetailView* pane = select(windows.front());
    ASSERT_TRUE(pane);
    const QString appName = QString::fromStdString(pane->model()->appName());
    ASSERT_TRUE(pumpUntil([&] { return pane->model()->closeAvailability().isUnique(); }));
    DetailActionBar* bar = pane->actionBar();
    chooseFromButton(bar->moreButton(), bar->moreMenu(), QStringLiteral("Close Window…"));
    QMessageBox* alert = shown<QMessageBox>();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->text(), QStringLiteral("Close this window?"));

    // The hot key under the alert, then the window's program ends.
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return hotKeyPresses == 1; }));
    fixture.stop();
    const QString said = QStringLiteral("%1's window has closed; nothing was done.").arg(appName);
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return notice && notice->isVisible() && notice->text() == said;
        },
        15s));

    // The notice is in reach: no inspection has started and the window it
    // stands on is shown.
    EXPECT_FALSE(controller->isInspecting());
    EXPECT_TRUE(controller->mainWindow()->isVisible());
    type(notice, {"key", "Return"});

    // The hot key's inspection starts once the notice has closed; pressed
    // again, it ends.
    ASSERT_TRUE(pumpUntil([&] { return controller->isInspecting(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(xdotool({"key", "ctrl+alt+super+w"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !controller->isInspecting(); }));
    EXPECT_TRUE(test::othersCanGrab());
}

} // namespace
} // namespace paneprobe
