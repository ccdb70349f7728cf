// Both browsers over the live window list, with the fixture application and
// another client's windows open.
#include "tests/support/gui/DetailSupport.h"

#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/ProcessLine.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowLine.h"
#include "app/browsers/WindowOutline.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/RestartSheet.h"
#include "app/detail/WindowDetailView.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ViewSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

// Runs against the live display with the fixture application started by start() and a second
// client that shows two windows. Each test checks stopped() again and returns, because a return
// from SetUp does not skip the test body.
class BrowsersFixtureTest : public test::LiveFixtureTest {
  protected:
    void SetUp() override {
        start();
        if (stopped())
            return;
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(others.ready());
    }

    // A shown All Windows section; its column layout in `defaults`.
    std::unique_ptr<WindowBrowserView> showWindows(std::shared_ptr<UserDefaults> defaults) {
        auto view = std::make_unique<WindowBrowserView>(*app, BrowserSources::live(), std::move(defaults));
        view->resize(1400, 800);
        view->show();
        // Waits until the view is exposed, so later clicks and geometry reads hit a laid-out
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // The fixture's rows in the table's order, and in the model's.
    std::vector<std::uint32_t> fixtureRowsInTable(const WindowOutlineModel& table) const {
        // Walks the flat top-level rows and keeps those owned by the fixture's pid. Rows for which
        // windowRow yields null are skipped, so this only sees window rows at the top level.
        std::vector<std::uint32_t> ids;
        for (int row = 0; row < table.rowCount(); ++row) {
            const WindowRow* window = table.windowRow(table.index(row, 0));
            if (window && window->window.ownerPID == fixture->process.pid())
                ids.push_back(window->id());
        }
        return ids;
    }
    // The same filter over the model's shown rows. The two orders are compared to check that
    // sorting leaves tied rows in the model's order.
    std::vector<std::uint32_t> fixtureRowsInModel(const WindowBrowserModel& model) const {
        std::vector<std::uint32_t> ids;
        for (const WindowRow& row : model.shown()) {
            if (row.window.ownerPID == fixture->process.pid())
                ids.push_back(row.id());
        }
        return ids;
    }

    // The app model the views are built on. The foreign windows make sure another client's process
    // and windows are listed beside the fixture.
    std::unique_ptr<AppModel> app = test::makeAppModel();
    test::ForeignWindows others{2, "Other window"};
};

TEST_F(BrowsersFixtureTest, AllWindowsListsGroupsAndSortsTheFixturesWindows) {
    if (stopped())
        return;
    auto view = showWindows(std::make_shared<InMemoryUserDefaults>());
    WindowBrowserModel& model = *view->model();
    WindowOutlineModel& table = *view->outline()->outlineModel();
    const std::int32_t pid = fixture->process.pid();

    // Every fixture window must be listed, each under the fixture's application name.
    std::size_t listed = 0;
    for (const WindowRow& row : model.shown()) {
        if (row.window.ownerPID == pid) {
            ++listed;
            EXPECT_EQ(row.appName, "PaneprobeFixture");
        }
    }
    EXPECT_EQ(listed, test::FixtureProcess::kWindowCount);
    EXPECT_EQ(table.data(table.indexOfWindow(main.id)).toString(), "PaneprobeFixture");

    // Sorting by pid: the fixture's windows tie and keep the model's order.
    const std::vector<std::uint32_t> modelOrder = fixtureRowsInModel(model);
    QHeaderView* header = view->outline()->header();
    // A click 10 pixels into the pid column's header sorts by pid. All fixture rows share one pid,
    // so they must keep the model's order; the second click flips the sort to descending, and the
    // tie must still hold.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(WindowOutlineModel::pid) + 10, header->height() / 2));
    ASSERT_EQ(view->outline()->sortDescriptor()->key, "pid");
    EXPECT_EQ(fixtureRowsInTable(table), modelOrder);
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(WindowOutlineModel::pid) + 10, header->height() / 2));
    EXPECT_FALSE(view->outline()->sortDescriptor()->ascending);
    EXPECT_EQ(fixtureRowsInTable(table), modelOrder);

    // Grouping by process labels a group "name  (count)", with two spaces, and puts the pid in the
    // pid column. Both groups start expanded.
    view->groupToggle()->click();
    const QModelIndex group = table.indexOfGroup(pid);
    ASSERT_TRUE(group.isValid());
    EXPECT_EQ(table.data(group).toString(), QStringLiteral("PaneprobeFixture  (%1)").arg(listed));
    EXPECT_EQ(table.data(group.siblingAtColumn(WindowOutlineModel::pid)).toString(), QString::number(pid));
    const QModelIndex otherGroup = table.indexOfGroup(others.pid());
    ASSERT_TRUE(otherGroup.isValid());
    EXPECT_TRUE(view->outline()->isExpanded(group));

    // The collapsed group stays so through a refresh that changes a window.
    view->outline()->collapse(group);
    // Renames the main window through a separate X connection. sync makes the server hold the new
    // title before the refresh reads it.
    test::XTestClient client;
    const std::string title = "Renamed window";
    client.setProperty(main.id, "_NET_WM_NAME", "UTF8_STRING", 8, title.data(),
                       static_cast<std::uint32_t>(title.size()));
    client.sync();
    // No model reset may happen during the refresh. The collapsed group keeps its state, and the
    // title changes in its row.
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    view->refreshAction()->trigger();
    EXPECT_EQ(table.windowRow(table.indexOfWindow(main.id))->window.title, title);
    EXPECT_FALSE(view->outline()->isExpanded(table.indexOfGroup(pid)));
    EXPECT_TRUE(view->outline()->isExpanded(table.indexOfGroup(others.pid())));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(BrowsersFixtureTest, SelectingAnOnScreenWindowOutlinesIt) {
    if (stopped())
        return;
    auto view = showWindows(std::make_shared<InMemoryUserDefaults>());
    HighlightFlasher& flasher = HighlightFlasher::shared();
    // The shared flasher is hidden first, so that a panel left over from earlier cannot satisfy
    // the checks below.
    flasher.hide();
    const QModelIndex row = view->outline()->outlineModel()->indexOfWindow(main.id);
    ASSERT_TRUE(row.isValid());
    view->outline()->scrollTo(row);
    const QRect rect = view->outline()->visualRect(row);
    QTest::mouseClick(view->outline()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(view->model()->selection(), (std::set<std::uint32_t>{main.id}));
    ASSERT_NE(flasher.panel(), nullptr);
    // Selecting shows the outline panel with a hide already scheduled. The pane then loads for the
    // selected id within 10 s.
    EXPECT_TRUE(flasher.hasPendingHide());
    ASSERT_TRUE(view->detailPane());
    EXPECT_EQ(view->detailPane()->model()->id(), main.id);
    EXPECT_TRUE(runUntil([&] { return !view->detailPane()->model()->loading(); }, 10s));

    // Leaving the section takes the outline down.
    view->hide();
    EXPECT_EQ(flasher.panel(), nullptr);
}

// X tools print window IDs in hexadecimal (xprop and wmctrl as 0x0040000a):
// typed into the search, such an ID finds its window.
TEST_F(BrowsersFixtureTest, TheSearchFindsAWindowByTheIdXToolsPrint) {
    if (stopped())
        return;
    auto view = showWindows(std::make_shared<InMemoryUserDefaults>());
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QLineEdit* field = view->searchField();
    field->setFocus();
    // "0x%08x" makes "0x" plus eight hex digits plus the terminator, eleven bytes, within 16.
    // Example: id 0x0040000a is typed as "0x0040000a".
    char typed[16];
    std::snprintf(typed, sizeof typed, "0x%08x", main.id);
    // xdotool types through real key events into whatever has focus, so the view is activated and
    // the field focused first; the wait covers the events arriving.
    ASSERT_EQ(QProcess::execute("xdotool", {"type", QString::fromLatin1(typed)}), 0);
    ASSERT_TRUE(runUntil([&] { return field->text() == QString::fromLatin1(typed); }, 10s));
    std::vector<std::uint32_t> found;
    for (const WindowRow& row : view->model()->shown())
        found.push_back(row.id());
    // Only the main window may match. The typed text is printed on failure.
    EXPECT_EQ(found, std::vector<std::uint32_t>{main.id}) << typed;
    EXPECT_TRUE(view->outline()->outlineModel()->indexOfWindow(main.id).isValid());
}

TEST_F(BrowsersFixtureTest, AHiddenColumnStaysHiddenInTheNextRun) {
    if (stopped())
        return;
    // Writes to the standard settings file on disk. The first view is destroyed at the end of the
    // block, before the file is read again.
    const QString file = QtUserDefaults::filePath(QtUserDefaults::standardDomain);
    {
        auto view = showWindows(QtUserDefaults::standard());
        view->outline()->headerMenu();
        QAction* layer = test::menuAction(view->outline()->headerMenu(), "Layer");
        ASSERT_TRUE(layer);
        // Choosing Layer hides that column; the title column is widened to 250.
        test::choose(layer);
        view->outline()->header()->resizeSection(WindowOutlineModel::title, 250);
    }
    // A fresh read of the same file, as the next launch makes it.
    auto view = showWindows(std::make_shared<QtUserDefaults>(file));
    EXPECT_TRUE(view->outline()->header()->isSectionHidden(WindowOutlineModel::layer));
    EXPECT_FALSE(view->outline()->header()->isSectionHidden(WindowOutlineModel::title));
    EXPECT_EQ(view->outline()->header()->sectionSize(WindowOutlineModel::title), 250);
}

TEST_F(BrowsersFixtureTest, TheProcessesSectionRevealsTheFocusedFixture) {
    if (stopped())
        return;
    const std::int32_t pid = fixture->process.pid();
    // The focus pid is set before the view is built. On opening, the view must show that process
    // expanded and in view, and the beep counter must stay at zero.
    app->setProcessFocusPID(pid);
    ProcessBrowserView view(*app);
    int beeps = 0;
    view.setBeep([&] { ++beeps; });
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(beeps, 0);
    QTreeWidgetItem* item = view.item(pid);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isExpanded());
    ProcessLine* line = view.line(pid);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->focused());
    EXPECT_EQ(line->row().name, "PaneprobeFixture");
    EXPECT_EQ(line->row().bundleIdentifier, "com.kelpforge.Paneprobe.fixture");
    EXPECT_EQ(line->row().version, "1.0");
    // The summary counts the fixture's windows and names its kind and state.
    EXPECT_EQ(ProcessLine::summaryText(line->row()),
              QStringLiteral("%1 windows · Regular (taskbar app) · Running")
                  .arg(test::FixtureProcess::kWindowCount));
    EXPECT_TRUE(view.list()->viewport()->rect().intersects(view.list()->visualItemRect(item)));
    ASSERT_EQ(item->childCount(), static_cast<int>(test::FixtureProcess::kWindowCount));
    ASSERT_TRUE(view.windowLine(main.id));
    EXPECT_EQ(WindowLine::titleText(view.windowLine(main.id)->row()), test::kMainTitle);
    // This program is not listed, the other client is.
    EXPECT_FALSE(view.item(static_cast<std::int32_t>(getpid())));
    EXPECT_TRUE(view.item(others.pid()));

    // Selecting a window line opens its pane.
    view.list()->scrollToItem(item->child(0));
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                      view.list()->visualItemRect(item->child(0)).center());
    ASSERT_TRUE(view.model()->selectedWindow());
    ASSERT_TRUE(view.detailPane());
    EXPECT_EQ(view.detailPane()->model()->id(), *view.model()->selectedWindow());
}

// A process that holds a connection to the display and shows no window is a
// running application: listed until the windows switch is turned on.
TEST_F(BrowsersFixtureTest, TheProcessesSectionListsAClientWithoutWindowsUntilTheSwitchHidesIt) {
    if (stopped())
        return;
    // A process with a display connection and no window. read("ready") waits for its ready line
    // before the view is built.
    test::XClientProcess connected({});
    ASSERT_TRUE(connected.read("ready"));
    const std::int32_t pid = connected.pid();
    ProcessBrowserView view(*app);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_FALSE(view.onlyWithWindowsToggle()->isChecked());
    QTreeWidgetItem* item = view.item(pid);
    ASSERT_TRUE(item) << "PID " << pid << " is not listed";
    EXPECT_FALSE(item->isHidden());
    ProcessLine* line = view.line(pid);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->row().windows.empty());
    EXPECT_EQ(line->row().state, "Running");
    // The fixture and the other client stay, with their windows.
    EXPECT_TRUE(view.item(fixture->process.pid()));
    EXPECT_TRUE(view.item(others.pid()));

    // Checking the switch hides the windowless process. runUntil allows up to 5 s for that;
    // processes with windows stay shown.
    QTest::mouseClick(view.onlyWithWindowsToggle(), Qt::LeftButton, {},
                      view.onlyWithWindowsToggle()->rect().center());
    ASSERT_TRUE(view.onlyWithWindowsToggle()->isChecked());
    // Listed and not hidden.
    const auto shown = [&](std::int32_t process) {
        return view.item(process) && !view.item(process)->isHidden();
    };
    EXPECT_TRUE(runUntil([&] { return !shown(pid); }, 5s));
    EXPECT_TRUE(shown(fixture->process.pid()));
    EXPECT_TRUE(shown(others.pid()));
}

// The X server hands a freed client's window ids to the next client, so the
// restarted fixture's main window has the id the old one had. The pane then
// shows the new process, and its actions act on it.
TEST_F(BrowsersFixtureTest, AfterARestartThePaneShowsTheNewProcess) {
    if (stopped())
        return;
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    // Dialogs are answered with yes, so the restart goes ahead without a person.
    test::AnsweringDialogs dialogs;
    dialogs.answer = true;
    const std::int32_t oldPID = fixture->process.pid();
    app->setProcessFocusPID(oldPID);
    ProcessBrowserView view(*app);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeWidgetItem* process = view.item(oldPID);
    ASSERT_TRUE(process);
    QTreeWidgetItem* mainLine = nullptr;
    // Finds the child item whose widget is the main window's line.
    for (int k = 0; k < process->childCount(); ++k) {
        if (view.windowLine(main.id) &&
            view.list()->itemWidget(process->child(k), 0) == view.windowLine(main.id))
            mainLine = process->child(k);
    }
    ASSERT_TRUE(mainLine);
    view.list()->scrollToItem(mainLine);
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                      view.list()->visualItemRect(mainLine).center());
    ASSERT_EQ(view.model()->selectedWindow(), main.id);
    ASSERT_TRUE(view.detailPane());
    ASSERT_TRUE(runUntil([&] { return !view.detailPane()->model()->loading(); }, 10s));

    view.detailPane()->actionBar()->restartButton()->click();
    const auto sheetButton = [&](const char* text) {
        return view.detailPane() ? test::shownButton(view.detailPane()->lifecycle()->sheet(), text) : nullptr;
    };
    // The restart sheet shows Done once the fixture has relaunched, within 40 s.
    ASSERT_TRUE(runUntil([&] { return sheetButton("Done") != nullptr; }, 40s));
    const std::int32_t newPID = view.detailPane()->model()->restart()->phase().newPID();
    test::LaunchedProcess relaunched(newPID);
    ASSERT_NE(newPID, oldPID);
    // The old process must exit, and the new one must show a main window by the same title within
    // 10 s.
    ASSERT_TRUE(fixture->process.waitForExit(5s));
    std::optional<WindowInfo> newMain;
    ASSERT_TRUE(
        runUntil([&] { return (newMain = test::titledWindow(newPID, test::kMainTitle)).has_value(); }, 10s));
    // The rest of the test depends on the server reusing the old window id for the new main
    // window.
    ASSERT_EQ(newMain->id, main.id) << "the X server gave the new main window another id";
    sheetButton("Done")->click();
    view.refreshAction()->trigger();

    // Still selected by its id, now the new process's window.
    ASSERT_EQ(view.model()->selectedWindow(), main.id);
    WindowDetailView* pane = view.detailPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->model()->window().ownerPID, newPID);
    ASSERT_TRUE(runUntil([&] { return !pane->model()->loading(); }, 10s));
    ASSERT_TRUE(pane->model()->process());
    EXPECT_EQ(pane->model()->process()->pid, newPID);
    EXPECT_EQ(pane->header()->subtitle().toStdString(),
              QStringLiteral("PID %1 · Version 1.0 · Window %2").arg(newPID).arg(main.id).toStdString());
    // The pane must treat the window as alive: no gone note is shown.
    EXPECT_EQ(pane->model()->stillExists(), true);
    EXPECT_EQ(pane->properties()->findChild<QWidget*>(QStringLiteral("goneNote")), nullptr);

    // Its Quit asks the new process, which quits; nothing else starts.
    pane->actionBar()->quitButton()->click();
    EXPECT_EQ(pane->model()->message(), "Asked PaneprobeFixture to quit.");
    EXPECT_TRUE(runUntil([&] { return !RunningApplications::withProcessIdentifier(newPID); }, 10s));
    EXPECT_TRUE(RunningApplications::withBundleIdentifier("com.kelpforge.Paneprobe.fixture").empty());
}

} // namespace
} // namespace paneprobe
