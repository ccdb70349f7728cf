// The All Windows section over made-up window lists: the table, its header,
// the controls, the footer, the detail pane, copies and export.
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowOutline.h"
#include "app/detail/DetailActions.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/WindowDetailModel.h"
#include "app/detail/WindowDetailView.h"
#include "app/ui/BrowserChrome.h"

#include "tests/support/gui/BrowserSupport.h"
#include "tests/support/gui/ViewSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using test::FakeWindowList;
using test::offScreen;
using test::window;

// Pids that no process has, so that the detail panes find nothing to act on.
constexpr std::int32_t kA = 999'901;
// kB and kC are also pids that no process has; kB owns windows 2 and 5, kC owns window 4.
constexpr std::int32_t kB = 999'902;
constexpr std::int32_t kC = 999'903;

// Fixture for the tests below: each test starts from a fresh fake list, app model and in-memory
// defaults store, and builds at most one view through view().
class WindowBrowserViewTest : public ::testing::Test {
  protected:
    WindowBrowserViewTest() {
        // Windows 1 and 3 share kA, 2 and 5 share kB, and window 4 of kC is off screen, so the
        // default on-screen filter lists four of the five.
        list.windows = {window(1, kA, "Alpha", "One"), window(2, kB, "Beta", "Two"),
                        window(3, kA, "Alpha", "Three"), offScreen(window(4, kC, "Gamma", "Four")),
                        window(5, kB, "Beta", "Five")};
    }

    // Made on first use, so that tests can set the list and settings first.
    WindowBrowserView& view() {
        if (!view_) {
            view_ = std::make_unique<WindowBrowserView>(*app, list.sources(), defaults);
            view_->resize(1300, 700);
        }
        return *view_;
    }
    // Showing is what makes the view read the list and copy the settings (the first test sees
    // list.reads go from 0 to 1), so tests that need rows start here rather than at view().
    WindowBrowserView& shown() {
        view().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        return *view_;
    }
    WindowBrowserModel& model() { return *view().model(); }
    WindowOutline& outline() { return *view().outline(); }
    // The outline's own item model, whose rows are what the table shows; model() is the browser
    // model that holds the full list, the selection and the settings.
    WindowOutlineModel& table() { return *outline().outlineModel(); }

    // The windows of the highlighted rows, top to bottom.
    std::vector<std::uint32_t> highlighted() {
        std::vector<std::uint32_t> ids;
        QModelIndexList rows = outline().selectionModel()->selectedRows();
        // selectedRows() need not follow screen order, so rows are sorted by the top of their
        // visual rectangle, giving a top-to-bottom order the tests can compare with a vector.
        std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) {
            return outline().visualRect(a).top() < outline().visualRect(b).top();
        });
        for (const QModelIndex& index : rows) {
            // windowRow() gives null for a group header, so such rows are kept as 0 rather than
            // dropped.
            if (const WindowRow* row = table().windowRow(index))
                ids.push_back(row->id());
            else
                ids.push_back(0); // a group
        }
        return ids;
    }
    void selectRows(const std::vector<QModelIndex>& indexes) {
        QItemSelection selection;
        for (const QModelIndex& index : indexes)
            selection.select(index, index.siblingAtColumn(table().columnCount() - 1));
        outline().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    FakeWindowList list;
    std::unique_ptr<AppModel> app = test::makeAppModel();
    // Shared, so that a second view built in the same test reads back what the first stored, as
    // the header-layout test does.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    // Members are destroyed in reverse order, so this view goes before the app model, the defaults
    // and the list it was built from.
    std::unique_ptr<WindowBrowserView> view_;
};

TEST_F(WindowBrowserViewTest, EachShowingCopiesTheSettingsAndRefreshes) {
    AppSettings settings;
    settings.includeDesktopElements = true;
    settings.autoRefreshInterval = 5;
    app->setSettings(settings);
    // Building the view alone reads nothing, and the count label still reports zero of zero.
    EXPECT_EQ(list.reads, 0);
    EXPECT_FALSE(view().updatedLabel()->isVisibleTo(&view()));
    EXPECT_EQ(view().countLabel()->text(), "0 of 0 windows reported by the X server");

    // The first showing reads once and copies includeDesktopElements and the 5 s interval into the
    // browser model.
    shown();
    EXPECT_EQ(list.reads, 1);
    EXPECT_TRUE(model().includeDesktop());
    EXPECT_EQ(model().interval(), 5);
    // The timer waits for the switch.
    EXPECT_EQ(model().timer(), nullptr);
    // Window 4 is off screen and the filter starts at on-screen windows, so 4 of the 5 reported
    // windows are listed.
    EXPECT_EQ(view().countLabel()->text(), "4 of 5 windows reported by the X server");
    EXPECT_TRUE(view().updatedLabel()->isVisibleTo(&view()));
    EXPECT_TRUE(view().updatedLabel()->text().startsWith("· updated "))
        << view().updatedLabel()->text().toStdString();
    EXPECT_EQ(view().autoRefreshToggle()->toolTip(), "Refresh every 5 s while this view is open");

    // The help follows the setting at once; the timer at the next showing.
    app->updateSettings([](AppSettings& s) { s.autoRefreshInterval = 10; });
    EXPECT_EQ(view().autoRefreshToggle()->toolTip(), "Refresh every 10 s while this view is open");
    // Switching auto-refresh on starts the timer with the interval copied at showing, still 5 s,
    // so 5 × 1000 = 5000 ms rather than the 10 s now in the settings.
    view().autoRefreshToggle()->click();
    ASSERT_TRUE(model().timer());
    EXPECT_EQ(model().timer()->interval(), 5000);

    // Hiding stops the timer and turns the switch off with it, so that they
    // agree when the view is shown again (the main window hidden and shown).
    view().hide();
    EXPECT_EQ(model().timer(), nullptr);
    EXPECT_FALSE(view().autoRefreshToggle()->isChecked());
    view().show();
    EXPECT_FALSE(view().autoRefreshToggle()->isChecked());
    // Showing again is a second read and copies the new interval of 10; the timer stays off
    // because the switch was turned off on hiding.
    EXPECT_EQ(list.reads, 2);
    EXPECT_EQ(model().interval(), 10);
    EXPECT_EQ(model().timer(), nullptr);

    // The Refresh command and a new refresh token read again.
    view().refreshAction()->trigger();
    EXPECT_EQ(list.reads, 3);
    // A change of the shared refresh token triggers a read by itself, without the Refresh command.
    app->setRefreshToken(app->refreshToken() + 1);
    EXPECT_EQ(list.reads, 4);
    EXPECT_EQ(view().refreshAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(WindowBrowserViewTest, ControlsAndSearchEditTheModel) {
    shown();
    QStringList options;
    for (int i = 0; i < view().filterPicker()->count(); ++i)
        options << view().filterPicker()->itemText(i);
    // Eleven filter choices, the first covering every reported window; picking it lists all 5
    // rows, off-screen window 4 included.
    EXPECT_EQ(options.size(), 11);
    EXPECT_EQ(options.front(), "All reported windows");
    EXPECT_EQ(view().filterPicker()->currentText(), "On-screen windows");
    view().filterPicker()->setCurrentIndex(0);
    EXPECT_EQ(model().filter(), WindowListFilter::all);
    EXPECT_EQ(table().rowCount(), 5);

    EXPECT_TRUE(view().searchField()->property(BrowserChrome::findFieldProperty).toBool());
    EXPECT_EQ(view().searchField()->placeholderText(), "App, PID, window ID, application ID, path, title");
    // Typed text reaches the model's query; "beta" matches the app name "Beta" of windows 2 and 5
    // whatever the case, and the count label still counts against all 5 reported.
    QTest::keyClicks(view().searchField(), "beta");
    EXPECT_EQ(model().query(), "beta");
    EXPECT_EQ(table().rowCount(), 2);
    EXPECT_EQ(view().countLabel()->text(), "2 of 5 windows reported by the X server");

    // The group toggle and the model's grouped flag follow each other both ways: clicking sets the
    // model, and setting the model unchecks the toggle.
    view().groupToggle()->click();
    EXPECT_TRUE(model().grouped());
    model().setGrouped(false);
    EXPECT_FALSE(view().groupToggle()->isChecked());
}

TEST_F(WindowBrowserViewTest, TableAndModelSelectionFollowEachOther) {
    shown();
    // Selecting rows in the table writes their ids to the model as a set, so the order of
    // selecting does not matter.
    selectRows({table().indexOfWindow(5), table().indexOfWindow(2)});
    EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{2, 5}));

    model().setSelection({1, 3, 4});
    // Window 4 is off screen and not shown.
    EXPECT_EQ(highlighted(), (std::vector<std::uint32_t>{1, 3}));

    // A group row selects all its windows; then only window rows stay lit.
    model().setGrouped(true);
    // Grouped by process, kB's group holds windows 2 and 5; selecting the group row selects both
    // in the model, and the view then lights those window rows instead of the group row.
    const QModelIndex beta = table().indexOfGroup(kB);
    selectRows({beta});
    EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{2, 5}));
    EXPECT_EQ(highlighted(), (std::vector<std::uint32_t>{2, 5}));

    // Inside a collapsed group nothing is lit, and nothing is lost.
    outline().collapse(beta);
    // Collapsing does not by itself push the model's selection into the view, so the sync is
    // called explicitly before checking what is lit.
    outline().syncSelectionToView();
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{2, 5}));
    outline().selectionModel()->clearSelection();
    model().setSelection({});
    // With both selections cleared, selecting the collapsed group still puts its two windows in
    // the model's selection, though none of their rows can be lit.
    selectRows({table().indexOfGroup(kB)});
    EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{2, 5}));
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(WindowBrowserViewTest, CollapsedGroupsStayCollapsedUntilAllAre) {
    shown();
    model().setGrouped(true);
    // True when the group row of the given pid is expanded in the outline.
    const auto expanded = [&](std::int32_t pid) { return outline().isExpanded(table().indexOfGroup(pid)); };
    EXPECT_TRUE(expanded(kA));
    EXPECT_TRUE(expanded(kB));

    outline().collapse(table().indexOfGroup(kA));
    // Renaming window 2 makes this refresh a real change, so the collapsed state is seen to
    // survive an update and not only a no-op.
    list.find(2)->title = "Two, renamed";
    model().refresh();
    EXPECT_FALSE(expanded(kA));
    EXPECT_TRUE(expanded(kB));

    // A new process's group starts collapsed while some are open.
    list.windows.push_back(window(6, kC, "Gamma", "Six"));
    model().refresh();
    EXPECT_FALSE(expanded(kC));
    EXPECT_TRUE(expanded(kB));

    outline().collapse(table().indexOfGroup(kB));
    // No change: nothing moves.
    model().refresh();
    EXPECT_FALSE(expanded(kB));
    // With every group collapsed, a change opens all of them again.
    outline().collapse(table().indexOfGroup(kC));
    // Shifting window 1 by 10 pixels is what makes this refresh a change; the refresh above, with
    // no change, left every group as it was.
    list.find(1)->bounds.origin.x += 10;
    model().refresh();
    EXPECT_TRUE(expanded(kA));
    EXPECT_TRUE(expanded(kB));
    EXPECT_TRUE(expanded(kC));
}

TEST_F(WindowBrowserViewTest, ARefreshWithoutChangesKeepsTheScrollPosition) {
    list.windows.clear();
    for (std::uint32_t id = 1; id <= 200; ++id)
        list.windows.push_back(window(id, kA, "Alpha", "Window " + std::to_string(id)));
    shown();
    QScrollBar* bar = outline().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled to mid-range, so a jump back to the top would show as a changed value.
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    // A reset or a layout change could move the viewport, so these spies count them across both
    // refreshes below.
    QSignalSpy resets(&table(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&table(), &QAbstractItemModel::layoutChanged);
    model().refresh();
    EXPECT_EQ(bar->value(), position);
    // A changed window far below repaints only itself.
    list.windows.back().title = "Renamed";
    model().refresh();
    EXPECT_EQ(bar->value(), position);
    // Both refreshes, the unchanged one and the one with a renamed last window, updated the table
    // without any reset or layout change.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
}

TEST_F(WindowBrowserViewTest, HeaderClicksSortStablyAndClickingAgainReverses) {
    shown();
    // Filtering to all lets off-screen window 4 take part in the order.
    model().setFilter(WindowListFilter::all);
    EXPECT_FALSE(outline().sortDescriptor());
    QHeaderView* header = outline().header();
    // Clicks the middle of a header section, in the header viewport's coordinates, as a user
    // would.
    const auto clickColumn = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const auto order = [&] {
        std::vector<std::uint32_t> ids;
        for (int row = 0; row < table().rowCount(); ++row)
            ids.push_back(table().windowRow(table().index(row, 0))->id());
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // Ascending pid: kA's 1 and 3, then kB's 2 and 5, then kC's 4; windows of the same pid keep
    // the model's order.
    clickColumn(WindowOutlineModel::pid);
    ASSERT_TRUE(outline().sortDescriptor());
    EXPECT_EQ(outline().sortDescriptor()->key, "pid");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 3, 2, 5, 4}));
    // A second click on the same column reverses the keys but not the ties: kC's 4, kB's 2 and 5,
    // kA's 1 and 3, each pair still in model order.
    clickColumn(WindowOutlineModel::pid);
    EXPECT_FALSE(outline().sortDescriptor()->ascending);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
    // The copies keep the model's order.
    model().setSelection({5, 1});
    test::choose(view().copySelectedAction());
    EXPECT_EQ(test::clipboardText().toStdString(),
              WindowBrowserModel::tsv({model().rows()[0], model().rows()[4]}));
}

TEST_F(WindowBrowserViewTest, TheHeaderMenuHidesColumnsButTheApplicationAndTheLayoutIsKept) {
    shown();
    QHeaderView* header = outline().header();
    QMenu* menu = outline().headerMenu();
    EXPECT_EQ(menu->title(), "Columns");
    // One entry per column, ten in all, matching the model's column count.
    ASSERT_EQ(menu->actions().size(), 10);
    QAction* application = test::menuAction(menu, "Application");
    ASSERT_TRUE(application);
    // The Application entry is disabled, and neither choosing it nor calling toggleColumn directly
    // hides that column.
    EXPECT_FALSE(application->isEnabled());
    test::choose(application);
    outline().toggleColumn(WindowOutlineModel::app);
    EXPECT_FALSE(header->isSectionHidden(WindowOutlineModel::app));

    QAction* pid = test::menuAction(menu, "PID");
    ASSERT_TRUE(pid && pid->isEnabled() && pid->isChecked());
    test::choose(pid);
    EXPECT_TRUE(header->isSectionHidden(WindowOutlineModel::pid));
    // The menu is fetched again after the change, and its PID entry now shows unchecked.
    EXPECT_FALSE(test::menuAction(outline().headerMenu(), "PID")->isChecked());
    // Kind moves to the second visual place and Title gets a width of 333, so both can be checked
    // after a reload.
    header->moveSection(header->visualIndex(WindowOutlineModel::kind), 1);
    header->resizeSection(WindowOutlineModel::title, 333);
    // The menu lists the columns in their shown order.
    EXPECT_EQ(outline().headerMenu()->actions().at(1)->text(), "Kind");

    // Destroying the view stores the layout in the defaults under the outline's autosave name.
    view_.reset();
    ASSERT_TRUE(defaults->string(WindowOutline::autosaveName));
    // A new view on the same defaults restores the hidden PID column, Kind's place and Title's
    // width, and starts without a sort.
    WindowBrowserView again(*app, list.sources(), defaults);
    QHeaderView* restored = again.outline()->header();
    EXPECT_TRUE(restored->isSectionHidden(WindowOutlineModel::pid));
    EXPECT_EQ(restored->visualIndex(WindowOutlineModel::kind), 1);
    EXPECT_EQ(restored->sectionSize(WindowOutlineModel::title), 333);
    EXPECT_FALSE(again.outline()->sortDescriptor());

    // The application column cannot be hidden through a stored layout either.
    defaults->setString(WindowOutline::autosaveName,
                        R"([{"identifier":"app","width":10,"hidden":true},{"identifier":"nonsense"}])");
    WindowBrowserView third(*app, list.sources(), defaults);
    EXPECT_FALSE(third.outline()->header()->isSectionHidden(WindowOutlineModel::app));
    // The application column stays shown, and its width is 40, not the stored 10.
    EXPECT_EQ(third.outline()->header()->sectionSize(WindowOutlineModel::app), 40);
}

TEST_F(WindowBrowserViewTest, ThePaneShowsTheOneSelectedWindowEvenWhenFiltered) {
    shown();
    // No pane with nothing selected, and none with two windows selected.
    EXPECT_FALSE(view().detailPane());
    model().setSelection({1, 2});
    EXPECT_FALSE(view().detailPane());

    // Off screen, so hidden by the filter, and not outlined.
    HighlightFlasher::shared().hide();
    model().setSelection({4});
    ASSERT_TRUE(view().detailPane());
    // Window 4 is filtered out as off screen, yet as the one selected window it gets the pane.
    EXPECT_EQ(view().detailPane()->model()->id(), 4u);
    EXPECT_FALSE(HighlightFlasher::shared().hasPendingHide());
    EXPECT_TRUE(highlighted().empty());

    model().setSelection({});
    EXPECT_FALSE(view().detailPane());
}

// Rows that the filter, the desktop switch or the search take out of the
// table stay selected until a refresh no longer reports them.
TEST_F(WindowBrowserViewTest, HidingTheSelectedRowKeepsTheSelectionAndThePane) {
    // Window 6 is a desktop element, listed only while the desktop switch is on.
    list.windows.push_back(test::desktopElement(6, kC));
    struct Case {
        const char* name;
        std::uint32_t selected;
        std::function<void(WindowBrowserView&)> hide;
        std::function<void(WindowBrowserView&)> undo;
    };
    // Each case selects one listed window, takes it out of the table by one means, then undoes
    // that means.
    const std::vector<Case> cases{
        {"Show filter", 1, [](WindowBrowserView& v) { v.model()->setFilter(WindowListFilter::notOnScreen); },
         [](WindowBrowserView& v) { v.model()->setFilter(WindowListFilter::onScreen); }},
        {"search", 1, [](WindowBrowserView& v) { v.searchField()->setText("Beta"); },
         [](WindowBrowserView& v) { v.searchField()->clear(); }},
        {"desktop switch", 6, [](WindowBrowserView& v) { v.desktopToggle()->setChecked(false); },
         [](WindowBrowserView&) {}},
    };
    shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turned on at the start of each pass, so window 6 is listed before it is selected.
        view().desktopToggle()->setChecked(true);
        selectRows({table().indexOfWindow(c.selected)});
        ASSERT_EQ(model().selection(), (std::set<std::uint32_t>{c.selected}));
        ASSERT_TRUE(view().detailPane());

        c.hide(view());
        // The row is gone from the table, yet the model's selection, the pane and Copy Selected
        // all stay.
        EXPECT_FALSE(table().indexOfWindow(c.selected).isValid());
        EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{c.selected}));
        ASSERT_TRUE(view().detailPane());
        EXPECT_EQ(view().detailPane()->model()->id(), c.selected);
        EXPECT_TRUE(view().copySelectedAction()->isEnabled());

        // Listed again, the row is highlighted again.
        c.undo(view());
        // The desktop case has no undo of its own; switching the toggle on here lists window 6
        // again and changes nothing in the other cases.
        view().desktopToggle()->setChecked(true);
        EXPECT_EQ(highlighted(), std::vector<std::uint32_t>{c.selected});
        // Cleared so that the next case starts with nothing selected.
        model().setSelection({});
    }
}

TEST_F(WindowBrowserViewTest, AChangedRecordHandsThePaneANewModelThatLoads) {
    shown();
    model().setSelection({4});
    WindowDetailView* pane = view().detailPane();
    ASSERT_TRUE(pane);
    WindowDetailModel* first = pane->model();
    // Waits for the first detail model to finish loading, so any loading seen later belongs to the
    // second.
    ASSERT_TRUE(test::runUntil([&] { return !first->loading(); }, std::chrono::seconds(10)));

    // Only its stacking index changes.
    std::swap(list.windows[3], list.windows[4]);
    model().refresh();
    // The same pane stays and receives a fresh detail model that starts a load of its own.
    EXPECT_EQ(view().detailPane(), pane);
    WindowDetailModel* second = pane->model();
    EXPECT_NE(second, first);
    // The swap put window 4 at position 4 of the list, which is its new stacking index.
    EXPECT_EQ(second->window().stackIndex, 4);
    EXPECT_TRUE(second->hasLoadTask());
    EXPECT_TRUE(test::runUntil([&] { return !second->loading(); }, std::chrono::seconds(10)));

    // A window that is gone takes the pane with it.
    list.windows.pop_back();
    model().refresh();
    EXPECT_TRUE(model().selection().empty());
    EXPECT_FALSE(view().detailPane());
}

// Answers the alert only after the auto-refresh has run in the alert's own
// event loop, as it does while a real alert waits for the user.
class RefreshingDialogs : public test::AnsweringDialogs {
  public:
    QWidget* confirm(const DetailConfirmation& confirmation, QWidget* parent, const QObject* context,
                     std::function<void(bool)> answered) override {
        // Called unconditionally, so whileOpen must be set before any confirmation is asked for.
        whileOpen();
        return AnsweringDialogs::confirm(confirmation, parent, context, std::move(answered));
    }
    std::function<void()> whileOpen;
};

TEST_F(WindowBrowserViewTest, AConfirmedActionActsOnlyOnTheWindowItWasAskedAbout) {
    const struct {
        const char* name;
        std::function<void(FakeWindowList&)> meanwhile;
        bool stillListed;
    } cases[] = {
        {"the record changes", [](FakeWindowList& l) { std::swap(l.windows[3], l.windows[4]); }, true},
        {"the window goes", [](FakeWindowList& l) { l.windows.erase(l.windows.begin() + 3); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each pass, since the previous case changed the list.
        list.windows = {window(1, kA, "Alpha", "One"), window(2, kB, "Beta", "Two"),
                        window(3, kA, "Alpha", "Three"), offScreen(window(4, kC, "Gamma", "Four")),
                        window(5, kB, "Beta", "Five")};
        // Auto-refresh is off so that reads happen only where the test asks for them.
        model().setAutoRefresh(false);
        shown();
        // On the second pass the view is already shown, and showing it again does not read, so
        // this refresh loads the reset list.
        model().refresh();
        model().setSelection({4});
        WindowDetailView* pane = view().detailPane();
        ASSERT_TRUE(pane);
        // A guarded pointer, so the test can tell when the detail model it asked about has been
        // deleted.
        const QPointer<WindowDetailModel> asked = pane->model();
        ASSERT_TRUE(test::runUntil([&] { return !asked->loading(); }, std::chrono::seconds(10)));

        RefreshingDialogs dialogs;
        dialogs.answer = true;
        // Runs while the alert is open: it changes the list, then lets auto-refresh at a 0.01 s
        // interval read at least twice before turning it off again.
        dialogs.whileOpen = [&] {
            c.meanwhile(list);
            const int reads = list.reads;
            model().setInterval(0.01);
            model().setAutoRefresh(true);
            ASSERT_TRUE(test::runUntil([&] { return list.reads >= reads + 2; }, std::chrono::seconds(5)));
            model().setAutoRefresh(false);
            // Deferred deletions of the refresh have had their turn.
            test::runFor(std::chrono::milliseconds(20));
        };
        // Asks to close window 4 through the pane's model; the dialogs answer yes after whileOpen
        // has run.
        DetailActions{pane->model(), app.get(), &view()}.confirmClose();
        ASSERT_EQ(dialogs.confirmations.size(), 1u);

        if (c.stillListed) {
            // The pane kept the model it asked about while the alert was
            // open, and the close was tried on that window.
            ASSERT_TRUE(asked);
            EXPECT_EQ(view().detailPane(), pane);
            EXPECT_EQ(pane->model(), asked.data());
            // A message on the asked model shows that the close was tried on window 4.
            EXPECT_TRUE(asked->message());
            // The next refresh hands the pane the changed record.
            model().refresh();
            // Window 4 now has stacking index 4, so this refresh gives the pane a new model.
            EXPECT_NE(pane->model(), asked.data());
            EXPECT_EQ(pane->model()->window().stackIndex, 4);
        } else {
            EXPECT_FALSE(view().detailPane());
            // The asked model may already be deleted here, so it is checked only while it exists.
            if (asked) {
                EXPECT_FALSE(asked->message()) << "nothing was done to a window no longer listed";
            }
            // And the user is told so.
            EXPECT_TRUE(test::runUntil([&] { return !dialogs.notices.empty(); }, std::chrono::seconds(5)));
            EXPECT_EQ(dialogs.notices,
                      (std::vector<QString>{"Gamma's window has closed; nothing was done."}));
        }
        // In both cases the asked model is deleted in the end.
        EXPECT_TRUE(test::runUntil([&] { return !asked; }, std::chrono::seconds(5)))
            << "the model goes once the alert has let go of it";
    }
}

TEST_F(WindowBrowserViewTest, CopyAndExportMenu) {
    shown();
    QStringList entries;
    for (QAction* action : view().copyMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries,
              (QStringList{"Copy Selected Rows", "Copy All Shown Rows", "-", "Export Shown Rows as CSV…"}));
    // Copy Selected is enabled only with a selection; selecting window 3 turns it on.
    EXPECT_FALSE(view().copySelectedAction()->isEnabled());
    model().setSelection({3});
    EXPECT_TRUE(view().copySelectedAction()->isEnabled());
    test::choose(view().copyShownAction());
    // Copy All Shown puts the TSV of the model's shown rows on the clipboard.
    EXPECT_EQ(test::clipboardText().toStdString(), WindowBrowserModel::tsv(model().shown()));

    // The export redacts as the settings say.
    QTemporaryDir folder;
    test::AnsweringDialogs dialogs;
    // The save dialog answers with this path in a temporary folder.
    dialogs.savePath = folder.filePath("out.csv").toStdString();
    test::choose(view().exportAction());
    QFile file(QString::fromStdString(*dialogs.savePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(app->settings().redactSensitiveData);
    // The default on-screen filter shows windows 1, 2, 3 and 5, so the export holds four titles,
    // each replaced by the redaction marker.
    EXPECT_EQ(text.count("[redacted title]"), 4);
    EXPECT_FALSE(text.contains("Three"));
    // Nothing else changes.
    EXPECT_EQ(model().selection(), (std::set<std::uint32_t>{3}));
}

} // namespace
} // namespace paneprobe
