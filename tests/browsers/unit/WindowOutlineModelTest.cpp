// The All Windows table's item model: in-place updates, sorting, groups and
// cell texts.
#include "app/browsers/WindowOutlineModel.h"
#include "app/ui/TextStyle.h"

#include "tests/support/gui/BrowserSupport.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace paneprobe {
namespace {

using Sort = WindowOutlineModel::SortDescriptor;

// Builds a row with default bounds 100, 100, 400 × 300 and no title unless one is given; app goes
// both to the window and to the row's appName.
WindowRow row(std::uint32_t id, std::int32_t pid, std::string app,
              std::optional<std::string> title = std::nullopt, Rect bounds = Rect(100, 100, 400, 300)) {
    WindowRow r;
    r.window = test::makeWindow(id, pid, app, bounds, std::move(title));
    r.appName = std::move(app);
    return r;
}

// The table top to bottom: "pid:(name)[n]" for a group, "#id" for a window
// (indented under its group).
std::vector<std::string> dump(const WindowOutlineModel& model) {
    // A group line takes its text from the group's first-column data, such as "Finder  (3)"; each
    // window shows its id.
    std::vector<std::string> lines;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex top = model.index(i, 0);
        // groupPID has a value only for a group row, whose children are then read with that row as
        // parent.
        if (const auto pid = model.groupPID(top)) {
            lines.push_back(std::to_string(*pid) + ":" + model.data(top).toString().toStdString());
            for (int k = 0; k < model.rowCount(top); ++k)
                lines.push_back("  #" + std::to_string(model.windowRow(model.index(k, 0, top))->id()));
        } else {
            lines.push_back("#" + std::to_string(model.windowRow(top)->id()));
        }
    }
    return lines;
}

// The dump expected of a flat table holding these ids in this order.
std::vector<std::string> flatDump(std::initializer_list<std::uint32_t> ids) {
    std::vector<std::string> lines;
    for (std::uint32_t id : ids)
        lines.push_back("#" + std::to_string(id));
    return lines;
}

// Counts every signal that changes the table.
struct ChangeSpy {
    explicit ChangeSpy(WindowOutlineModel& model)
        : reset(&model, &QAbstractItemModel::modelReset), inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          layout(&model, &QAbstractItemModel::layoutChanged), data(&model, &QAbstractItemModel::dataChanged) {
    }
    // The sum of all five counts; zero means a load emitted nothing at all.
    int total() const {
        return reset.count() + inserted.count() + removed.count() + layout.count() + data.count();
    }

    QSignalSpy reset, inserted, removed, layout, data;
};

TEST(WindowOutlineModelTest, FlatLoadsUpdateInPlaceThroughAppearingVanishingAndMovingWindows) {
    WindowOutlineModel model;
    // Fatal mode stops the test at the first inconsistent signal or index the model produces.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<WindowRow> rows{row(1, 10, "A"), row(2, 10, "A"), row(3, 20, "B"), row(4, 30, "C")};
    ASSERT_TRUE(model.load(rows, false, std::nullopt));
    EXPECT_EQ(dump(model), flatDump({1, 2, 3, 4}));

    // Spying starts here, so the first load is not counted.
    ChangeSpy spy(model);
    // Persistent indexes to window 3 and to its title cell, checked after each load: they stay
    // valid only if rows are inserted, removed and moved rather than the model being reset.
    const QPersistentModelIndex three = model.indexOfWindow(3);
    const QPersistentModelIndex threeTitle = model.index(three.row(), WindowOutlineModel::title);
    const struct {
        std::vector<WindowRow> rows;
        std::vector<std::string> expected;
    } steps[] = {
        // One vanishes, two appear at the ends and in the middle.
        {{row(5, 40, "D"), row(1, 10, "A"), row(6, 40, "D"), row(3, 20, "B"), row(4, 30, "C"),
          row(7, 40, "D")},
         flatDump({5, 1, 6, 3, 4, 7})},
        // Reordered (a window raised), one changed its title.
        {{row(3, 20, "B", "Raised"), row(5, 40, "D"), row(1, 10, "A"), row(6, 40, "D"), row(4, 30, "C"),
          row(7, 40, "D")},
         flatDump({3, 5, 1, 6, 4, 7})},
        // Everything but the raised one gone, then all new.
        {{row(3, 20, "B", "Raised")}, flatDump({3})},
        {{row(8, 50, "E"), row(3, 20, "B", "Raised"), row(9, 50, "E")}, flatDump({8, 3, 9})},
    };
    for (const auto& step : steps) {
        // Every step differs from the one before, so each load reports a change.
        ASSERT_TRUE(model.load(step.rows, false, std::nullopt));
        EXPECT_EQ(dump(model), step.expected);
        // The same window keeps its index, whatever moved around it.
        ASSERT_TRUE(three.isValid());
        EXPECT_EQ(model.windowRow(three)->id(), 3u);
        EXPECT_EQ(threeTitle.column(), WindowOutlineModel::title);
        // Step 1 gives window 3 no title, shown as an empty cell; the later steps give "Raised".
        EXPECT_EQ(model.data(threeTitle).toString(), model.windowRow(three)->window.title ? "Raised" : "");
    }
    // No reset, but inserts, removals, layout changes and data changes each happened.
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_GT(spy.inserted.count(), 0);
    EXPECT_GT(spy.removed.count(), 0);
    EXPECT_GT(spy.layout.count(), 0);
    EXPECT_GT(spy.data.count(), 0);
}

TEST(WindowOutlineModelTest, GroupedLoadsKeepGroupsInFirstAppearanceOrder) {
    WindowOutlineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(
        model.load({row(1, 10, "Finder"), row(2, 20, "Mail"), row(3, 10, "Finder"), row(4, 10, "Finder")},
                   true, std::nullopt));
    // Finder, pid 10, comes first because window 1 is first; its label is the name, two spaces and
    // the window count.
    EXPECT_EQ(dump(model),
              (std::vector<std::string>{"10:Finder  (3)", "  #1", "  #3", "  #4", "20:Mail  (1)", "  #2"}));
    const QPersistentModelIndex mail = model.indexOfGroup(20);
    const QPersistentModelIndex four = model.indexOfWindow(4);

    ChangeSpy spy(model);
    const struct {
        std::vector<WindowRow> rows;
        std::vector<std::string> expected;
    } steps[] = {
        // A new process in front; Finder loses a window and gains another.
        {{row(5, 30, "Notes"), row(2, 20, "Mail"), row(1, 10, "Finder"), row(6, 10, "Finder"),
          row(4, 10, "Finder")},
         {"30:Notes  (1)", "  #5", "20:Mail  (1)", "  #2", "10:Finder  (3)", "  #1", "  #6", "  #4"}},
        // Windows reorder inside a group; a process goes away.
        {{row(2, 20, "Mail"), row(4, 10, "Finder"), row(1, 10, "Finder"), row(7, 20, "Mail")},
         {"20:Mail  (2)", "  #2", "  #7", "10:Finder  (2)", "  #4", "  #1"}},
        // A group is named after its first window.
        {{row(7, 20, "Mail 2"), row(2, 20, "Mail"), row(4, 10, "Finder")},
         {"20:Mail 2  (2)", "  #7", "  #2", "10:Finder  (1)", "  #4"}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(model.load(step.rows, true, std::nullopt));
        EXPECT_EQ(dump(model), step.expected);
        // The persistent group index keeps pointing at pid 20 while other groups come, go and
        // move.
        EXPECT_EQ(model.groupPID(mail), 20);
        EXPECT_EQ(model.windowRow(four)->id(), 4u);
    }
    EXPECT_EQ(spy.reset.count(), 0);

    // Switching between flat and grouped rebuilds the table.
    ASSERT_TRUE(model.load(steps[2].rows, false, std::nullopt));
    EXPECT_EQ(dump(model), flatDump({7, 2, 4}));
    // Exactly one reset, from the switch to flat; the grouped loads before it caused none.
    EXPECT_EQ(spy.reset.count(), 1);
}

TEST(WindowOutlineModelTest, ALoadWithTheSameSignatureTouchesNothing) {
    WindowOutlineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<WindowRow> rows{row(1, 10, "A", "One"), row(2, 20, "B", "Two")};
    ASSERT_TRUE(model.load(rows, true, std::nullopt));
    ChangeSpy spy(model);
    // An identical load returns false.
    EXPECT_FALSE(model.load(rows, true, std::nullopt));

    // Fields no row shows: identifier, duplicates, stacking index.
    std::vector<WindowRow> unshown = rows;
    unshown[0].window.stackIndex = 9;
    unshown[0].bundleIdentifier = "com.example";
    unshown[0].duplicateCount = 3;
    EXPECT_FALSE(model.load(unshown, true, std::nullopt));
    EXPECT_EQ(spy.total(), 0);

    // Each field a row shows counts, and so does its owner: a reused window
    // id with a new process is a new row.
    const std::function<void(WindowRow&)> changes[] = {
        [](WindowRow& r) { r.appName = "Other"; },
        [](WindowRow& r) { r.window.layer = 3; },
        [](WindowRow& r) { r.category = WindowCategory::overlay; },
        [](WindowRow& r) { r.executablePath = "/usr/bin/other"; },
        [](WindowRow& r) { r.window.ownerPID = 11; },
        [](WindowRow& r) { r.ownerStartMicros = 1'700'000'000'000'000; },
        [](WindowRow& r) { r.window.bounds.origin.x += 0.5; },
        [](WindowRow& r) { r.window.bounds.size.height = 1; },
        [](WindowRow& r) { r.window.isOnScreen = false; },
        [](WindowRow& r) { r.window.alpha = 0.999; },
        [](WindowRow& r) { r.window.title = "One "; },
        [](WindowRow& r) {
            // The title goes from "One" to none at all, which counts as a change.
            r.window.title.reset();
            r.window.id = 1;
        },
    };
    for (const auto& change : changes) {
        std::vector<WindowRow> changed = rows;
        change(changed[0]);
        EXPECT_TRUE(model.load(changed, true, std::nullopt));
        // Loading the original back is a change too, so each change above is tried from the same
        // start.
        EXPECT_TRUE(model.load(rows, true, std::nullopt));
    }
    // All twenty-four loads in the loop updated rows without a reset.
    EXPECT_EQ(spy.reset.count(), 0);
    // The order is part of it.
    EXPECT_TRUE(model.load({rows[1], rows[0]}, true, std::nullopt));
}

TEST(WindowOutlineModelTest, RepeatedWindowIdsStillShowEveryRow) {
    WindowOutlineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.load({row(1, 10, "A"), row(2, 10, "A")}, false, std::nullopt));
    // This load lists window id 1 twice, under pids 10 and 20, and both rows are shown.
    ASSERT_TRUE(model.load({row(1, 10, "A"), row(1, 20, "B"), row(2, 10, "A")}, false, std::nullopt));
    EXPECT_EQ(dump(model), flatDump({1, 1, 2}));
    // The duplicate goes and the remaining two swap places.
    ASSERT_TRUE(model.load({row(2, 10, "A"), row(1, 10, "A")}, false, std::nullopt));
    EXPECT_EQ(dump(model), flatDump({2, 1}));
}

std::vector<std::uint32_t> sortedIDs(const std::vector<WindowRow>& rows, const char* key, bool ascending) {
    std::vector<std::uint32_t> out;
    // Sorts through the model's static sort and keeps only the ids.
    for (const WindowRow& r : WindowOutlineModel::sort(rows, Sort{key, ascending}))
        out.push_back(r.id());
    return out;
}

TEST(WindowOutlineModelTest, SortsByTheFirstKeyWithTiesInModelOrder) {
    std::vector<WindowRow> rows{
        row(5, 30, "beta", "Window 10", Rect(10, 5, 100, 100)),
        row(2, 10, "Alpha", "  window 9", Rect(10, 2, 50, 50)),
        row(9, 30, "Beta", "Window 10", Rect(-3, 0, 100, 100)),
        row(1, 20, "alpha", "", Rect(10, 2, 200, 10)),
    };
    // Layer 3 is set only on window 5, alpha 0.5 only on window 2, off screen only on window 9 and
    // floating panel only on window 1; the stacking indices run 9, 2, 1, 5 from 0 to 3.
    rows[0].window.layer = 3;
    rows[1].window.alpha = 0.5;
    rows[2].window.isOnScreen = false;
    rows[3].category = WindowCategory::floatingPanel;
    rows[0].window.stackIndex = 3;
    rows[1].window.stackIndex = 1;
    rows[2].window.stackIndex = 0;
    rows[3].window.stackIndex = 2;
    // Traced by hand: the pids of windows 5, 2, 9, 1 are 30, 10, 30, 20, giving 2, 1, then 5 and 9
    // in model order, and descending 5, 9, 1, 2. Position puts 9 (x −3) first, then 2 and 1, both
    // at (10, 2), in model order, then 5 at (10, 5).
    const struct {
        const char* key;
        std::vector<std::uint32_t> ascending;
        std::vector<std::uint32_t> descending;
    } cases[] = {
        // Names ignore case; equal names keep the model's order both ways.
        {"app", {2, 1, 5, 9}, {5, 9, 2, 1}},
        // The raw title (leading blanks count), numbers by value.
        {"title", {1, 2, 5, 9}, {5, 9, 2, 1}},
        {"pid", {2, 1, 5, 9}, {5, 9, 1, 2}},
        {"wid", {1, 2, 5, 9}, {9, 5, 2, 1}},
        {"layer", {2, 9, 1, 5}, {5, 2, 9, 1}},
        // x first, then y.
        {"pos", {9, 2, 1, 5}, {5, 2, 1, 9}},
        {"size", {1, 2, 5, 9}, {5, 9, 2, 1}},
        {"alpha", {2, 5, 9, 1}, {5, 9, 1, 2}},
        {"onscreen", {9, 5, 2, 1}, {5, 2, 1, 9}},
        // Plain order of the category labels.
        {"kind", {5, 2, 9, 1}, {1, 5, 2, 9}},
        {"other", {9, 2, 1, 5}, {5, 1, 2, 9}},
    };
    // Layer: 5 alone has 3 and goes last ascending and first descending, while 2, 9, 1 keep model
    // order both ways. On screen: off-screen 9 goes first ascending. The unknown key "other"
    // orders by stacking index here, 9, 2, 1, 5, and the reverse descending.
    for (const auto& c : cases) {
        EXPECT_EQ(sortedIDs(rows, c.key, true), c.ascending) << c.key;
        EXPECT_EQ(sortedIDs(rows, c.key, false), c.descending) << c.key;
    }
    // An empty key and no descriptor at all both leave the model order 5, 2, 9, 1.
    EXPECT_EQ(sortedIDs(rows, "", true), (std::vector<std::uint32_t>{5, 2, 9, 1}));
    std::vector<std::uint32_t> unsorted;
    for (const WindowRow& r : WindowOutlineModel::sort(rows, std::nullopt))
        unsorted.push_back(r.id());
    EXPECT_EQ(unsorted, (std::vector<std::uint32_t>{5, 2, 9, 1}));
}

QString cell(const WindowOutlineModel& model, const QModelIndex& index, int column) {
    // The display text of the index's row in the given column.
    return model.data(index.siblingAtColumn(column)).toString();
}

// Windows come and go with their processes under Auto-refresh: the icon of
// a process stays only while a window of it is in the table.
TEST(WindowOutlineModelTest, TheIconOfAProcessGoesWithItsLastWindow) {
    WindowOutlineModel model;
    std::map<std::int32_t, int> iconCalls;
    // Counts icon lookups per pid; the icon returned is empty.
    model.setIconProvider([&](std::int32_t pid, const std::optional<std::string>&) {
        ++iconCalls[pid];
        return QIcon();
    });
    const auto showIcons = [&] {
        for (int i = 0; i < model.rowCount(); ++i)
            model.data(model.index(i, WindowOutlineModel::app), Qt::DecorationRole);
    };
    ASSERT_TRUE(model.load({row(1, 100, "Clock"), row(2, 200, "Eyes")}, false, std::nullopt));
    showIcons();
    ASSERT_TRUE(model.load({row(2, 200, "Eyes")}, false, std::nullopt));
    showIcons();
    // Pid 200 was asked for twice but looked up once; pid 100 once, while window 1 was shown.
    EXPECT_EQ(iconCalls, (std::map<std::int32_t, int>{{100, 1}, {200, 1}}));

    // The window id and pid come back: the icon is made again.
    ASSERT_TRUE(model.load({row(1, 100, "Clock"), row(2, 200, "Eyes")}, false, std::nullopt));
    showIcons();
    // Window 1 left the table in between, taking pid 100's icon with it, so that icon is looked up
    // a second time, while pid 200's is still kept.
    EXPECT_EQ(iconCalls, (std::map<std::int32_t, int>{{100, 2}, {200, 1}}));
}

TEST(WindowOutlineModelTest, CellsOfWindowsAndGroups) {
    WindowOutlineModel model;
    int iconCalls = 0;
    model.setIconProvider([&](std::int32_t, const std::optional<std::string>&) {
        ++iconCalls;
        return QIcon();
    });
    // A title with blanks and a newline, a fractional position, three duplicates, layer −1 and
    // full opacity.
    WindowRow twin = row(7, 501, "Finder", std::string("  Docs \n"), Rect(-0.5, 20.9, 100, 132));
    twin.duplicateCount = 3;
    twin.window.layer = -1;
    twin.window.alpha = 1;
    WindowRow hidden = row(8, 501, "Finder", std::nullopt, Rect(1.5, -2.7, 10, 20));
    hidden.window.isOnScreen = false;
    hidden.window.alpha = 0.047;
    hidden.category = WindowCategory::smallWindow;
    ASSERT_TRUE(model.load({twin, hidden, row(9, 501, "Finder")}, false, std::nullopt));

    const QModelIndex first = model.indexOfWindow(7);
    const QStringList texts{cell(model, first, 0), cell(model, first, 1), cell(model, first, 2),
                            cell(model, first, 3), cell(model, first, 4), cell(model, first, 5),
                            cell(model, first, 6), cell(model, first, 7), cell(model, first, 8),
                            cell(model, first, 9)};
    // The title is trimmed; the position is cut toward zero, −0.5 to 0 and 20.9 to 20; "×3"
    // follows the size for the duplicates; opacity shows two decimals.
    EXPECT_EQ(texts, (QStringList{"Finder", "Docs", "501", "7", "-1", "0, 20", "100 × 132  ×3", "1.00", "Yes",
                                  "Application window"}));
    EXPECT_EQ(model.data(first.siblingAtColumn(1), Qt::ToolTipRole).toString(), "Docs");
    const QModelIndex second = model.indexOfWindow(8);
    // Again cut toward zero: 1.5 gives 1 and −2.7 gives −2; the opacity 0.047 rounds to 0.05.
    EXPECT_EQ(cell(model, second, WindowOutlineModel::pos), "1, -2");
    EXPECT_EQ(cell(model, second, WindowOutlineModel::size), "10 × 20");
    EXPECT_EQ(cell(model, second, WindowOutlineModel::alpha), "0.05");
    EXPECT_EQ(cell(model, second, WindowOutlineModel::onscreen), "No");
    EXPECT_EQ(cell(model, second, WindowOutlineModel::kind), "Small window");
    // A window with no title shows an empty cell.
    EXPECT_EQ(cell(model, second, WindowOutlineModel::title), "");

    // Off-screen windows in the secondary colour; numbers in the digits font.
    const QPalette palette = QGuiApplication::palette();
    // On-screen window 7 uses the normal text colour, off-screen window 8 the secondary one.
    EXPECT_EQ(model.data(first, Qt::ForegroundRole).value<QColor>(), palette.color(QPalette::Text));
    EXPECT_EQ(model.data(second, Qt::ForegroundRole).value<QColor>(), TextStyles::secondary(palette));
    // The window ID column uses the monospaced body font, the title the plain body font.
    EXPECT_EQ(model.data(first.siblingAtColumn(WindowOutlineModel::wid), Qt::FontRole).value<QFont>(),
              TextStyles::monospaced(TextStyle::body));
    EXPECT_EQ(model.data(first.siblingAtColumn(WindowOutlineModel::title), Qt::FontRole).value<QFont>(),
              TextStyles::font(TextStyle::body));
    const auto alignment = [&](int column) {
        return model.data(first.siblingAtColumn(column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    // Number columns align right; position and size align left, as the application name does.
    EXPECT_EQ(alignment(WindowOutlineModel::pid), Qt::AlignRight);
    EXPECT_EQ(alignment(WindowOutlineModel::alpha), Qt::AlignRight);
    EXPECT_EQ(alignment(WindowOutlineModel::pos), Qt::AlignLeft);
    EXPECT_EQ(alignment(WindowOutlineModel::size), Qt::AlignLeft);
    EXPECT_EQ(alignment(WindowOutlineModel::app), Qt::AlignLeft);

    // Grouped: the group carries name, count, pid and the icon; its windows
    // are named by id.
    ASSERT_TRUE(model.load({twin, hidden, row(9, 501, "Finder")}, true, std::nullopt));
    // Only the application and PID cells of a group row have text; every other column is empty.
    const QModelIndex group = model.indexOfGroup(501);
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString expected = column == WindowOutlineModel::app   ? QStringLiteral("Finder  (3)")
                                 : column == WindowOutlineModel::pid ? QStringLiteral("501")
                                                                     : QString();
        EXPECT_EQ(cell(model, group, column), expected) << column;
    }
    EXPECT_FALSE(model.data(group, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(group, Qt::ForegroundRole).value<QColor>(), palette.color(QPalette::Text));
    EXPECT_EQ(model.data(group, Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
    // Inside a group, a window's application cell reads "Window" and its id, with no icon.
    EXPECT_EQ(cell(model, model.indexOfWindow(8), WindowOutlineModel::app), "Window 8");
    EXPECT_FALSE(model.data(model.indexOfWindow(8), Qt::DecorationRole).isValid());
    model.data(group, Qt::DecorationRole);
    model.data(group, Qt::DecorationRole);
    // One lookup per pid for the life of the model.
    EXPECT_EQ(iconCalls, 1);
    // The group's window ids, in load order.
    EXPECT_EQ(model.windowIDs(group), (std::vector<std::uint32_t>{7, 8, 9}));

    // A client the server reports no process of shows no pid, in a row or a group.
    ASSERT_TRUE(model.load({row(10, WindowInfo::noOwnerPID, "Remote")}, false, std::nullopt));
    // noOwnerPID leaves the PID cell empty, in a flat row and in a group row alike.
    EXPECT_EQ(cell(model, model.indexOfWindow(10), WindowOutlineModel::pid), "");
    ASSERT_TRUE(model.load({row(10, WindowInfo::noOwnerPID, "Remote")}, true, std::nullopt));
    EXPECT_EQ(cell(model, model.index(0, WindowOutlineModel::pid), WindowOutlineModel::pid), "");
}

// Application names and titles come from the clients: what looks like a
// place marker or a mnemonic in them is shown as written.
TEST(WindowOutlineModelTest, ClientTextIsShownAsWritten) {
    // Strings that look like argument markers or a mnemonic, each used as both app name and title.
    for (const std::string name : {"%1", "%2 %1", "50% %L1", "%", "Q&A"}) {
        SCOPED_TRACE(name);
        WindowOutlineModel model;
        ASSERT_TRUE(model.load({row(1, 501, name, name), row(2, 501, name)}, true, std::nullopt));
        // The group label is the name as given, plus two spaces and the count.
        EXPECT_EQ(cell(model, model.indexOfGroup(501), WindowOutlineModel::app).toStdString(),
                  name + "  (2)");
        EXPECT_EQ(cell(model, model.indexOfWindow(1), WindowOutlineModel::title).toStdString(), name);
    }
}

TEST(WindowOutlineModelTest, HeaderTitlesAndTips) {
    WindowOutlineModel model;
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    // Ten column titles, in column order.
    EXPECT_EQ(titles, (QStringList{"Application", "Window Title", "PID", "Window ID", "Layer", "Position",
                                   "Size", "Opacity", "On Screen", "Kind"}));
    // Tooltips of three of the columns.
    const std::pair<int, const char*> tips[] = {
        {WindowOutlineModel::title, "Reported title; empty when the window sets none"},
        {WindowOutlineModel::wid, "X window ID"},
        {WindowOutlineModel::size, "Width × height in pixels"},
    };
    for (const auto& [column, tip] : tips)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  QString::fromUtf8(tip));
}

} // namespace
} // namespace paneprobe
