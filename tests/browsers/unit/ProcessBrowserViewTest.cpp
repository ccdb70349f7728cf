// The Applications & Processes section over made-up processes.
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/ProcessLine.h"
#include "app/browsers/WindowLine.h"
#include "app/detail/WindowDetailModel.h"
#include "app/detail/WindowDetailView.h"
#include "app/ui/Badge.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/ElidedLabel.h"

#include "tests/support/gui/BrowserSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using test::window;

// Three made-up pids: kEditor and kIdle get application records below, while kDaemon is known only
// through its window, so it shows as a process with no app record.
constexpr std::int32_t kEditor = 999'801;
constexpr std::int32_t kIdle = 999'802;
constexpr std::int32_t kDaemon = 999'803;

// The view is built lazily by the first view() call, so a test can change applications, list or
// starts before the first refresh reads them.
class ProcessBrowserViewTest : public ::testing::Test {
  protected:
    // Editor has a bundle identifier and a version; Idle has only an executable path, which its
    // line shows in place of an identifier. Editor owns windows 10, 11 and 13, so its summary says
    // 3 windows. The daemon's window is off screen and titled with a single space.
    ProcessBrowserViewTest() {
        ProcessBrowserModel::Application editor;
        editor.pid = kEditor;
        editor.localizedName = "Editor";
        editor.bundleIdentifier = "com.example.editor";
        editor.version = "3.0";
        ProcessBrowserModel::Application idle;
        idle.pid = kIdle;
        idle.localizedName = "Idle";
        idle.executablePath = "/opt/idle/bin/idle";
        applications = {editor, idle};
        // The twin is listed twice and the second copy is renumbered 13, so windows 11 and 13
        // differ only in id; that is what earns window 13 its "×2 identical" badge.
        WindowInfo twin = window(11, kEditor, "Editor", std::string("Twin"));
        list.windows = {
            window(10, kEditor, "Editor", std::string("  Notes  "), Rect(0, 0, 400, 300)), twin, twin,
            test::offScreen(window(12, kDaemon, "daemon", std::string(" "), Rect(0, 0, 50.5, 20)))};
        list.windows[2].id = 13;
    }

    // Every pid has no process name and counts as running, which is where "Running" in each
    // summary comes from. A pid without an entry in starts has no start time.
    ProcessBrowserModel::Sources sources() {
        ProcessBrowserModel::Sources sources;
        sources.windows = list.sources();
        sources.applications = [this] { return applications; };
        sources.processName = [](std::int32_t) { return std::nullopt; };
        sources.isRunning = [](std::int32_t) { return true; };
        // Start times let a refresh tell a process that restarted under the same pid from one that
        // stayed, as the refresh test does by moving kIdle from 1'000 to 2'000.
        sources.startMicros = [this](std::int32_t pid) -> std::optional<std::uint64_t> {
            const auto found = starts.find(pid);
            return found == starts.end() ? std::nullopt : std::optional(found->second);
        };
        sources.ownPID = 1;
        return sources;
    }

    // The beep hook only counts, so tests can assert how often the view beeped. The window must be
    // shown and exposed: showing triggers the first refresh (one read of the list), and clicks
    // need a laid-out viewport to aim at.
    ProcessBrowserView& view() {
        if (!view_) {
            view_ = std::make_unique<ProcessBrowserView>(*app, sources());
            view_->setBeep([this] { ++beeps; });
            view_->resize(1100, 700);
            view_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        }
        return *view_;
    }
    ProcessBrowserModel& model() { return *view().model(); }
    // A pid with no tree item counts as closed rather than failing.
    bool isOpen(std::int32_t pid) { return view().item(pid) && view().item(pid)->isExpanded(); }
    QString text(QWidget* parent, const char* name) {
        auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
        if (auto* elided = qobject_cast<ElidedLabel*>(label))
            return elided->fullText();
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Scrolling first keeps the row's centre inside the viewport; a click aimed at a row scrolled
    // out of view would hit nothing.
    void click(QTreeWidgetItem* item) {
        QTreeWidget* list = view().list();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    // Counts reads in `reads`, which tests use to tell whether a refresh happened.
    test::FakeWindowList list;
    std::vector<ProcessBrowserModel::Application> applications;
    std::map<std::int32_t, std::uint64_t> starts;
    std::unique_ptr<AppModel> app = test::makeAppModel();
    std::unique_ptr<ProcessBrowserView> view_;
    // Incremented by the beep hook installed in view().
    int beeps = 0;
};

TEST_F(ProcessBrowserViewTest, ProcessAndWindowLines) {
    view();
    // Showing refreshes; with no focused process the reveal does nothing.
    EXPECT_EQ(list.reads, 1);
    // Editor, Idle and the daemon make 3; the daemon is listed from its window alone.
    EXPECT_EQ(view().countLabel()->text(), "3 processes");
    EXPECT_TRUE(view().searchField()->property(BrowserChrome::findFieldProperty).toBool());
    EXPECT_EQ(view().searchField()->placeholderText(), "Name, PID, window ID, application ID, path, title");

    ProcessLine* editor = view().line(kEditor);
    ASSERT_TRUE(editor);
    EXPECT_EQ(text(editor, "name"), "Editor");
    EXPECT_EQ(text(editor, "version"), "3.0");
    EXPECT_EQ(text(editor, "identifier"), "com.example.editor");
    EXPECT_EQ(text(editor, "pid"), QStringLiteral("PID %1").arg(kEditor));
    // Windows 10, 11 and 13 are all counted, duplicates included.
    EXPECT_EQ(text(editor, "summary"), "3 windows · Regular (taskbar app) · Running");
    EXPECT_FALSE(editor->findChild<Badge*>());
    ProcessLine* idle = view().line(kIdle);
    EXPECT_EQ(text(idle, "identifier"), "/opt/idle/bin/idle");
    EXPECT_EQ(idle->toolTip(), "/opt/idle/bin/idle");
    EXPECT_EQ(text(idle, "summary"), "0 windows · Regular (taskbar app) · Running");
    EXPECT_EQ(text(idle, "version"), "<none>");
    // One window gives the singular "window".
    EXPECT_EQ(text(view().line(kDaemon), "summary"), "1 window · Process (no app record) · Running");

    // A process opens to its windows, or to a note that it has none.
    EXPECT_FALSE(view().windowLine(10));
    view().item(kEditor)->setExpanded(true);
    // Expanding the tree item is reported back to the model's expanded set.
    EXPECT_EQ(model().expanded(), (std::set<std::int32_t>{kEditor}));
    ASSERT_TRUE(view().windowLine(10));
    // The "  Notes  " title is shown trimmed.
    EXPECT_EQ(text(view().windowLine(10), "title"), "Notes");
    EXPECT_EQ(text(view().windowLine(10), "caption"), "#10 · 400 × 300");
    EXPECT_EQ(view().windowLine(10)->findChild<QLabel*>("symbol")->property("symbolName").toString(),
              "macwindow");
    auto* twins = view().windowLine(13)->findChild<Badge*>("duplicates");
    ASSERT_TRUE(twins);
    EXPECT_EQ(twins->text(), "×2 identical");
    view().item(kIdle)->setExpanded(true);
    QTreeWidgetItem* note = view().item(kIdle)->child(0);
    ASSERT_TRUE(note);
    EXPECT_EQ(qobject_cast<QLabel*>(view().list()->itemWidget(note, 0))->text(), "No windows reported");
    // setExpanded replaces the whole set, so Editor closes while the daemon opens.
    model().setExpanded({kDaemon});
    EXPECT_FALSE(isOpen(kEditor));
    EXPECT_TRUE(isOpen(kDaemon));
    // A title of only whitespace falls back to "Window" and the id.
    EXPECT_EQ(text(view().windowLine(12), "title"), "Window 12");
    // The fractional width 50.5 is kept, and the off-screen state is added to the caption.
    EXPECT_EQ(text(view().windowLine(12), "caption"), "#12 · 50.5 × 20 · off screen");

    // Idle has no windows, so the switch hides it and the count drops from 3 to 2.
    view().onlyWithWindowsToggle()->click();
    EXPECT_TRUE(view().item(kIdle)->isHidden());
    EXPECT_EQ(view().countLabel()->text(), "2 processes");
}

TEST_F(ProcessBrowserViewTest, SearchingOpensTheFirstTwentyShownProcessesWithWindows) {
    applications.clear();
    list.windows.clear();
    // Thirty processes, pids 5000 to 5029, named Match 100 to Match 129, so every one matches the
    // query. The ten with i a multiple of three get no window.
    for (std::int32_t i = 0; i < 30; ++i) {
        ProcessBrowserModel::Application a;
        a.pid = 5000 + i;
        a.localizedName = "Match " + std::to_string(100 + i);
        applications.push_back(a);
        // Every third process has no window.
        if (i % 3 != 0)
            list.windows.push_back(window(static_cast<std::uint32_t>(100 + i), a.pid, *a.localizedName));
    }
    view();
    // 5029 is opened before searching, to show that a search adds to the open set rather than
    // replacing it.
    model().setExpanded({5029});
    QTest::keyClicks(view().searchField(), "match");
    EXPECT_EQ(model().query(), "match");
    std::set<std::int32_t> expected{5029};
    // Of the first twenty rows, pids 5000 to 5019, the thirteen with windows open (5001, 5002,
    // 5004 … 5019). 5022 has a window but lies past the first twenty, so it stays closed.
    for (std::int32_t i = 0; i < 20; ++i) {
        if (i % 3 != 0)
            expected.insert(5000 + i);
    }
    EXPECT_EQ(model().expanded(), expected);
    EXPECT_FALSE(isOpen(5022));
    EXPECT_TRUE(isOpen(5019));

    // Clearing the search collapses nothing.
    view().searchField()->clear();
    EXPECT_EQ(model().expanded(), expected);
}

TEST_F(ProcessBrowserViewTest, RevealingAFocusedProcess) {
    view();
    // A query that matches nothing, to show that revealing clears it.
    model().setQuery("nothing matches");
    const int reads = list.reads;
    // A new focus pid triggers a refresh, clears the search, opens the process, scrolls it into
    // view and marks it with a Parent badge.
    app->setProcessFocusPID(kEditor);
    EXPECT_GT(list.reads, reads);
    EXPECT_EQ(model().query(), "");
    EXPECT_EQ(view().searchField()->text(), "");
    EXPECT_TRUE(isOpen(kEditor));
    EXPECT_EQ(beeps, 0);
    ASSERT_TRUE(view().line(kEditor));
    auto* badge = view().line(kEditor)->findChild<Badge*>("parentBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "Parent");
    EXPECT_TRUE(
        view().list()->viewport()->rect().contains(view().list()->visualItemRect(view().item(kEditor))));

    // Only a change reveals.
    const int again = list.reads;
    app->setProcessFocusPID(kEditor);
    EXPECT_EQ(list.reads, again);

    // A pid no process has beeps, after refreshing and clearing the search.
    model().setQuery("x");
    app->setProcessFocusPID(123456);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(model().query(), "");
    // Moving focus away from Editor takes its Parent badge with it.
    EXPECT_FALSE(view().line(kEditor)->findChild<Badge*>("parentBadge"));

    // A listed process hidden by the windows switch does not beep.
    model().setOnlyWithWindows(true);
    app->setProcessFocusPID(kIdle);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(view().item(kIdle)->isHidden());
    EXPECT_TRUE(model().expanded().contains(kIdle));

    // Clearing the focus neither beeps nor reveals.
    app->setProcessFocusPID(std::nullopt);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ProcessBrowserViewTest, OnlyWindowsAreSelectedAndTheirPaneFollows) {
    ASSERT_TRUE(view().placeholder());
    EXPECT_FALSE(view().detailPane());
    // Process rows cannot be selected, so clicking one leaves no selection and keeps the
    // placeholder.
    click(view().item(kEditor));
    EXPECT_FALSE(model().selectedWindow());
    EXPECT_TRUE(view().list()->selectedItems().isEmpty());

    view().item(kEditor)->setExpanded(true);
    // Child 1 is window 11, because window lines follow list order: 10, 11, 13.
    click(view().item(kEditor)->child(1));
    EXPECT_EQ(model().selectedWindow(), 11u);
    ASSERT_TRUE(view().detailPane());
    EXPECT_EQ(view().detailPane()->model()->id(), 11u);
    WindowDetailModel* shown = view().detailPane()->model();

    // The first model stays for as long as the window is listed.
    list.find(11)->bounds = Rect(1, 2, 3, 4);
    model().refresh();
    EXPECT_EQ(view().detailPane()->model(), shown);
    EXPECT_TRUE(view().item(kEditor)->child(1)->isSelected());

    // A click on a process row, open or closed, leaves the window selected.
    for (std::int32_t pid : {kEditor, kDaemon}) {
        click(view().item(pid));
        EXPECT_EQ(model().selectedWindow(), 11u);
        EXPECT_TRUE(view().item(kEditor)->child(1)->isSelected());
        EXPECT_EQ(view().detailPane()->model(), shown);
    }
    // Its disclosure arrow still opens it.
    const QRect daemon = view().list()->visualItemRect(view().item(kDaemon));
    // Half an indentation to the left of the row lands on the branch arrow, which toggles
    // expansion without selecting the process.
    QTest::mouseClick(view().list()->viewport(), Qt::LeftButton, {},
                      QPoint(daemon.left() - view().list()->indentation() / 2, daemon.center().y()));
    EXPECT_TRUE(isOpen(kDaemon));
    EXPECT_EQ(model().selectedWindow(), 11u);

    // Gone: the placeholder again, the selection kept.
    list.windows.erase(list.windows.begin() + 1);
    model().refresh();
    EXPECT_FALSE(view().detailPane());
    ASSERT_TRUE(view().placeholder());
    EXPECT_TRUE(view().placeholder()->isVisibleTo(&view()));
    EXPECT_EQ(model().selectedWindow(), 11u);
}

// A process line cannot be selected: double clicks (which open or close it)
// and keys that reach it leave the selected window and its pane alone.
TEST_F(ProcessBrowserViewTest, DoubleClicksAndKeysOnProcessLinesKeepTheSelectedWindow) {
    view().item(kEditor)->setExpanded(true);
    // Child 0 is window 10, the window whose selection every case must keep.
    QTreeWidgetItem* first = view().item(kEditor)->child(0);
    click(first);
    const auto selected = model().selectedWindow();
    ASSERT_TRUE(selected);
    const QPointer<WindowDetailView> pane = view().detailPane();
    ASSERT_TRUE(pane);
    QTreeWidget* tree = view().list();
    tree->setFocus();
    // Scrolls the process into view before aiming, as click() does.
    const auto doubleClick = [&](std::int32_t pid) {
        QTreeWidgetItem* process = view().item(pid);
        tree->scrollToItem(process);
        // A user's double click: a click, then the second press.
        const QPoint at = tree->visualItemRect(process).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };
    // Each case is an action plus the state it must leave. Every case also checks that the
    // selected window and the very same pane survive.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> expected;
    };
    const Case cases[] = {
        {"double click closes the open process", [&] { doubleClick(kEditor); },
         [&] { return !isOpen(kEditor); }},
        {"double click opens it again", [&] { doubleClick(kEditor); }, [&] { return isOpen(kEditor); }},
        {"double click opens a process without windows", [&] { doubleClick(kDaemon); },
         [&] { return isOpen(kDaemon); }},
        {"Up from the window reaches its process",
         [&] {
             // NoUpdate moves the current item onto the window without touching the selection, so
             // the key presses that follow start from the window.
             tree->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
             QTest::keyClick(tree, Qt::Key_Up);
         },
         [&] { return tree->currentItem() == view().item(kEditor); }},
        {"Down goes back to the window", [&] { QTest::keyClick(tree, Qt::Key_Down); },
         [&] { return tree->currentItem() == first; }},
        {"Left from the window goes to its process", [&] { QTest::keyClick(tree, Qt::Key_Left); },
         [&] { return tree->currentItem() == view().item(kEditor); }},
    };
    // Cases run in array order on one shared tree. Each depends on the ones before it: the second
    // double click reopens what the first closed, and Down and Left start from where Up left the
    // current item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(c.expected());
        EXPECT_EQ(model().selectedWindow(), selected);
        EXPECT_EQ(view().detailPane(), pane);
    }
}

} // namespace
} // namespace paneprobe

namespace paneprobe {
namespace {

// A refresh keeps the lines of the processes that stay and changes only
// what changed, so the selected window, the open processes and the scroll
// position survive; a process that restarted under its pid is a new line.
TEST_F(ProcessBrowserViewTest, ARefreshUpdatesRowsInPlace) {
    constexpr std::int32_t kFiller = 999'900;
    // Sixty filler processes, pids 999'900 to 999'959, make the tree tall enough to scroll. Giving
    // them and the two apps a start time lets a changed start mark a restart.
    for (std::int32_t k = 0; k < 60; ++k) {
        ProcessBrowserModel::Application filler;
        filler.pid = kFiller + k;
        filler.localizedName = "Filler " + std::to_string(100 + k);
        applications.push_back(filler);
        starts[filler.pid] = 1'000;
    }
    starts[kEditor] = 1'000;
    starts[kIdle] = 1'000;
    view().item(kEditor)->setExpanded(true);
    click(view().item(kEditor)->child(1));
    ASSERT_EQ(model().selectedWindow(), 11u);
    QTreeWidgetItem* selected = view().item(kEditor)->child(1);
    QScrollBar* scroll = view().list()->verticalScrollBar();
    // More than 100 of scroll range is needed so the middle position is distinct from both ends.
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    const QPointer<ProcessLine> editor = view().line(kEditor);
    const QPointer<ProcessLine> filler = view().line(kFiller + 30);
    const QPointer<ProcessLine> idle = view().line(kIdle);
    const QPointer<WindowLine> twin = view().windowLine(11);
    const QPointer<WindowLine> notes = view().windowLine(10);
    ASSERT_TRUE(editor && filler && idle && twin && notes);

    // One window renamed, a process gone, one new, one restarted.
    list.find(10)->title = "Renamed";
    // The applications list is Editor, Idle, then the fillers in order, so index 5 is filler
    // kFiller + 3.
    applications.erase(applications.begin() + 5);
    ProcessBrowserModel::Application added;
    added.pid = kFiller + 100;
    added.localizedName = "Filler 500";
    applications.push_back(added);
    // Idle keeps its pid but gets a new start time, which counts as a restarted process.
    starts[kIdle] = 2'000;
    model().refresh();
    // Runs pending deferred deletions, so replaced lines are really destroyed before the QPointers
    // are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(view().line(kEditor), editor);
    EXPECT_EQ(view().line(kFiller + 30), filler);
    EXPECT_EQ(view().windowLine(11), twin);
    // Window 10's title changed, so its line was replaced, while window 11's line was kept.
    EXPECT_FALSE(notes);
    ASSERT_TRUE(view().windowLine(10));
    EXPECT_EQ(text(view().windowLine(10), "title"), "Renamed");
    EXPECT_FALSE(idle);
    EXPECT_TRUE(view().line(kIdle));
    EXPECT_FALSE(view().item(kFiller + 3));
    EXPECT_TRUE(view().line(kFiller + 100));
    // Editor, Idle, 59 remaining fillers, the added filler and the daemon make 63.
    EXPECT_EQ(view().countLabel()->text(), "63 processes");

    EXPECT_TRUE(isOpen(kEditor));
    EXPECT_EQ(model().selectedWindow(), 11u);
    EXPECT_EQ(view().item(kEditor)->child(1), selected);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_EQ(scroll->value(), position);

    // The rows stand in model order, each item with its own process.
    ASSERT_EQ(view().list()->topLevelItemCount(), static_cast<int>(model().rows().size()));
    for (int i = 0; i < view().list()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = view().list()->topLevelItem(i);
        const ProcessRow& row = model().rows()[static_cast<std::size_t>(i)];
        // Each item stores its pid under Qt::UserRole + 1.
        EXPECT_EQ(item->data(0, Qt::UserRole + 1).toInt(), row.pid);
        auto* line = qobject_cast<ProcessLine*>(view().list()->itemWidget(item, 0));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->row().start, row.start);
        EXPECT_EQ(line->row().name, row.name);
        EXPECT_EQ(ProcessLine::summaryText(line->row()), ProcessLine::summaryText(row));
    }
}

} // namespace
} // namespace paneprobe
