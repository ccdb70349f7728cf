// The results screen over made-up inspection results.
#include "app/inspection/ResultsView.h"
#include "app/detail/DetailActionBar.h"
#include "app/inspection/CandidateRow.h"
#include "app/inspection/InspectorView.h"
#include "app/inspection/LandingView.h"
#include "app/inspection/SelectedResultView.h"

#include "tests/support/gui/DrainEvents.h"
#include "tests/support/gui/ViewSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace paneprobe {
namespace {

using test::makeAppModel;
using test::makeWindow;
using Tint = CandidateRow::BadgeSpec::Tint;

// Every candidate gets the same two reasons, which the help text reads back joined by a newline;
// hidden sets the filter flag only.
Candidate candidate(std::uint32_t id, std::int32_t pid, Rect bounds, bool hidden = false,
                    std::optional<std::string> owner = "Owner") {
    Candidate c;
    c.window = makeWindow(id, pid, std::move(owner), bounds);
    c.hiddenByFilter = hidden;
    c.reasons = {"Contains the point", "Front-most"};
    return c;
}

// Builds a result whose window list and ranking follow the given order. suggested defaults to
// index 0, and when it is set, selectedID starts as that candidate's window id, so a view over the
// result opens with it picked. The index is used unchecked, so it must lie within the candidates.
InspectionResult resultWith(std::vector<Candidate> candidates, std::optional<std::int64_t> suggested = 0) {
    InspectionResult result;
    // A fractional, partly negative point, so the summary's truncation shows: 10.7 becomes 10 and
    // -3.2 becomes -3.
    result.point = {10.7, -3.2};
    for (const Candidate& c : candidates)
        result.windows.push_back(c.window);
    result.ranking.candidates = std::move(candidates);
    result.ranking.suggestedIndex = suggested;
    if (suggested)
        result.selectedID = result.ranking.candidates[static_cast<std::size_t>(*suggested)].window.id;
    return result;
}

// The window ids of the candidate rows, top to bottom, and the toggle's text.
struct Listed {
    std::vector<std::uint32_t> ids;
    QString toggle;
};

// Walks the list's items top to bottom. A row adds its window id and a checkbox supplies the
// toggle text; other widgets are ignored, and without a toggle the text stays empty.
Listed listed(const ResultsView& view) {
    Listed out;
    QListWidget* list = view.candidateList();
    for (int i = 0; i < list->count(); ++i) {
        QWidget* widget = list->itemWidget(list->item(i));
        if (auto* row = qobject_cast<CandidateRow*>(widget))
            out.ids.push_back(row->candidate().window.id);
        else if (auto* toggle = qobject_cast<QCheckBox*>(widget))
            out.toggle = toggle->text();
    }
    return out;
}

// Empty when no placeholder is shown; otherwise the placeholder is expected to hold a label named
// placeholderText.
QString placeholderText(const ResultsView& view) {
    return view.placeholder()
               ? view.placeholder()->findChild<QLabel*>(QStringLiteral("placeholderText"))->text()
               : QString();
}

// Most candidates share these bounds, so their windows occupy identical coordinates.
const Rect kBox(100, 100, 300, 200);

// Both candidates are counted, the hidden one too. Coordinates are cut toward zero, so -0.5 gives
// 0 and 1999.99 gives 1999, not 2000. The result's origin picks the word before the time: pointed
// or timed.
TEST(ResultsViewTest, SummaryCountsEveryCandidateAndTruncatesThePoint) {
    auto result = resultWith({candidate(1, 10, kBox), candidate(2, 10, kBox, true)});
    const QString pointed = ResultsView::summaryText(result);
    EXPECT_TRUE(pointed.startsWith("2 under the pointer at X=10, Y=-3 · pointed at "))
        << pointed.toStdString();
    result.origin = InspectionResult::Origin::timed;
    result.point = {-0.5, 1999.99};
    EXPECT_TRUE(
        ResultsView::summaryText(result).startsWith("2 under the pointer at X=0, Y=1999 · timed at "));
    // The time of day with seconds, no date.
    const QString time = pointed.section(" at ", -1);
    // The text after the last " at " is the time, and two colons mean hours, minutes and seconds.
    EXPECT_EQ(time.count(':'), 2) << time.toStdString();
}

TEST(ResultsViewTest, ListShowsVisibleCandidatesFrontToBackAndHiddenOnDemand) {
    struct Case {
        const char* name;
        std::vector<bool> hidden;
        std::vector<std::uint32_t> listedBefore;
        QString toggle;
    };
    // Suggested is the first candidate that is not hidden, and it stays unset when all are hidden.
    // For example, with candidate 2 of 1..3 hidden, the list shows 1 and 3 and the toggle counts 1
    // window, in the singular.
    const Case cases[] = {
        {"none hidden", {false, false, false}, {1, 2, 3}, {}},
        {"one hidden", {false, true, false}, {1, 3}, "Show 1 window hidden by filters"},
        {"three hidden", {true, false, true, true}, {2}, "Show 3 windows hidden by filters"},
        {"all hidden", {true, true}, {}, "Show 2 windows hidden by filters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Candidate> candidates;
        std::optional<std::int64_t> suggested;
        for (std::size_t i = 0; i < c.hidden.size(); ++i) {
            candidates.push_back(candidate(static_cast<std::uint32_t>(i + 1), 10, kBox, c.hidden[i]));
            if (!c.hidden[i] && !suggested)
                suggested = static_cast<std::int64_t>(i);
        }
        auto app = makeAppModel();
        app->accept(resultWith(candidates, suggested));
        ResultsView view(app.get(), *app->result());
        const Listed before = listed(view);
        EXPECT_EQ(before.ids, c.listedBefore);
        EXPECT_EQ(before.toggle, c.toggle);
        // The summary counts every candidate, hidden or not.
        EXPECT_TRUE(
            ResultsView::summaryText(*app->result()).startsWith(QString::number(c.hidden.size()) + " under"));
        // With nothing hidden there is no toggle to click.
        if (c.toggle.isEmpty())
            continue;

        // The click is written to the app model, and the list then shows every candidate in
        // ranking order, with the hidden ones in place.
        view.hiddenToggle()->click();
        EXPECT_TRUE(app->showHiddenCandidates());
        std::vector<std::uint32_t> all;
        for (std::size_t i = 0; i < c.hidden.size(); ++i)
            all.push_back(static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(listed(view).ids, all);
        EXPECT_TRUE(view.hiddenToggle()->isChecked());
    }
}

// An empty result gives the no-windows text. A result whose only candidate is hidden and has no
// suggestion gives no pane and the select text instead.
TEST(ResultsViewTest, PlaceholderWithoutSelection) {
    auto app = makeAppModel();
    app->accept(resultWith({}, std::nullopt));
    ResultsView empty(app.get(), *app->result());
    EXPECT_TRUE(listed(empty).ids.empty());
    EXPECT_EQ(listed(empty).toggle, QString());
    EXPECT_EQ(placeholderText(empty), "No windows were found under the pointer.");
    EXPECT_TRUE(ResultsView::summaryText(*app->result()).startsWith("0 under the pointer"));

    app->accept(resultWith({candidate(1, 10, kBox, true)}, std::nullopt));
    ResultsView unpicked(app.get(), *app->result());
    EXPECT_EQ(unpicked.selectedView(), nullptr);
    EXPECT_EQ(placeholderText(unpicked), "Select a window");
}

TEST(ResultsViewTest, RowTextsAndBadges) {
    Candidate plain = candidate(7, 42, Rect(10.9, -5.5, 640, 480.5), false, std::nullopt);
    // With no owner name, the title falls back to the process id.
    EXPECT_EQ(CandidateRow::title(plain), "PID 42");
    // The origin is cut toward zero (10.9 to 10, -5.5 to -5), while the fractional height 480.5 is
    // kept.
    EXPECT_EQ(CandidateRow::geometryText(plain), "Window 7 · 640 × 480.5 at 10, -5");
    EXPECT_EQ(CandidateRow::helpText(plain), "Contains the point\nFront-most");

    using Spec = CandidateRow::BadgeSpec;
    // Every row starts with this category badge; the cases differ only in what follows it.
    const Spec regular{"Application window", QStringLiteral("macwindow"), Tint::secondary};
    struct Case {
        const char* name;
        WindowTraits traits;
        std::int64_t duplicates;
        bool hidden;
        std::vector<Spec> badges;
    };
    // With both transparency traits only Transparent shows. A background owner that is also a
    // system window gets no Background app badge, and a duplicate count of 2 gives ×2 identical.
    const Case cases[] = {
        {"alone", {}, 1, false, {regular}},
        {"twin", {}, 2, false, {regular, {"×2 identical", std::nullopt, Tint::orange}}},
        {"transparent wins",
         {WindowTraits::transparent, WindowTraits::nearlyTransparent},
         1,
         false,
         {regular, {"Transparent", std::nullopt, Tint::purple}}},
        {"nearly transparent",
         WindowTraits::nearlyTransparent,
         1,
         false,
         {regular, {"Nearly transparent", std::nullopt, Tint::purple}}},
        {"background app",
         WindowTraits::backgroundOwner,
         1,
         false,
         {regular, {"Background app", std::nullopt, Tint::secondary}}},
        {"system background owner",
         {WindowTraits::backgroundOwner, WindowTraits::system},
         1,
         false,
         {regular}},
        {"filtered", {}, 1, true, {regular, {"Filtered", std::nullopt, Tint::secondary}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from plain, so one case's traits, duplicate count and filter flag do
        // not carry into the next.
        Candidate probe = plain;
        probe.traits = c.traits;
        probe.duplicateCount = c.duplicates;
        probe.hiddenByFilter = c.hidden;
        EXPECT_EQ(CandidateRow::badges(probe), c.badges);
    }
    // A floating panel changes the symbol of the first badge.
    Candidate panel = plain;
    panel.category = WindowCategory::floatingPanel;
    EXPECT_EQ(CandidateRow::badges(panel).front().symbol, QStringLiteral("square.on.square.dashed"));
}

TEST(ResultsViewTest, SuggestedBadgeFollowsTheRankingNotTheSelection) {
    auto app = makeAppModel();
    // Suggested index 1 marks candidate 2, and picking candidate 1 afterwards must leave the mark
    // on row 2.
    app->accept(resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox)}, 1));
    ResultsView view(app.get(), *app->result());
    auto suggestedRows = [&] {
        std::vector<std::uint32_t> ids;
        for (auto* row : view.candidateList()->findChildren<CandidateRow*>()) {
            // A row counts only if it reports suggested and also holds a child widget named
            // suggested, so the flag and the visible badge are checked together.
            if (row->suggested() && row->findChild<QWidget*>(QStringLiteral("suggested")))
                ids.push_back(row->candidate().window.id);
        }
        return ids;
    };
    EXPECT_EQ(suggestedRows(), std::vector<std::uint32_t>{2});
    app->setSelectedCandidateID(1);
    EXPECT_EQ(suggestedRows(), std::vector<std::uint32_t>{2});
}

// The pick can change while the shown pane's menu is open, from a handler
// of that pane; the pane and its menu go once that has returned.
TEST(ResultsViewTest, ThePaneAPickReplacesGoesOnALaterTurn) {
    auto app = makeAppModel();
    app->accept(resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox)}, 0));
    ResultsView view(app.get(), *app->result());
    view.show();
    // QPointer turns null when its object is destroyed, which lets the test see when the old pane
    // and its menu go.
    const QPointer<SelectedResultView> old = view.selectedView();
    ASSERT_TRUE(old);
    const QPointer<QMenu> menu = old->actionBar()->moreMenu();
    // The menu is open while the pick changes, as it would be if one of its actions made the
    // change.
    menu->popup(QPoint(10, 10));
    app->setSelectedCandidateID(2);
    // Right after the change, the old pane still exists but is hidden and is no longer the
    // selected view; only once events are drained are it and its menu gone.
    ASSERT_TRUE(old) << "deleted inside the handler that replaced it";
    EXPECT_TRUE(menu);
    EXPECT_FALSE(old->isVisible());
    EXPECT_NE(view.selectedView(), old.data());
    EXPECT_EQ(view.selectedView()->detail()->id(), 2u);
    test::drainEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(menu.isNull());
}

TEST(ResultsViewTest, SelectionLivesInTheAppModelAndKeepsOneModelPerWindow) {
    auto app = makeAppModel();
    app->accept(
        resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox), candidate(3, 12, kBox, true)}, 0));
    ResultsView view(app.get(), *app->result());
    ASSERT_NE(view.selectedView(), nullptr);
    // Window 1's detail model, kept so its identity can be compared later.
    WindowDetailModel* first = view.selectedView()->detail();
    EXPECT_EQ(first->id(), 1u);

    // Picking in the list writes the model; the pane follows.
    view.candidateList()->item(1)->setSelected(true);
    EXPECT_EQ(app->selectedCandidateID(), 2u);
    ASSERT_NE(view.selectedView(), nullptr);
    EXPECT_EQ(view.selectedView()->detail()->id(), 2u);

    // Back to the first: the very same model.
    app->setSelectedCandidateID(1);
    EXPECT_EQ(view.selectedView()->detail(), first);
    // Two models are cached, for windows 1 and 2: going back to 1 reused its model instead of
    // making a third.
    EXPECT_EQ(view.cache().size(), 2u);

    // A hidden candidate keeps its pane while it is not listed.
    app->setSelectedCandidateID(3);
    ASSERT_NE(view.selectedView(), nullptr);
    EXPECT_EQ(view.selectedView()->detail()->id(), 3u);
    // Candidate 3 is hidden, so no list item is selected even though the pane shows it.
    EXPECT_TRUE(view.candidateList()->selectedItems().isEmpty());
    EXPECT_EQ(app->selectedCandidateID(), 3u);

    // Deselecting shows the placeholder; the models stay.
    app->setSelectedCandidateID(std::nullopt);
    EXPECT_EQ(view.selectedView(), nullptr);
    EXPECT_EQ(placeholderText(view), "Select a window");
    // Deselecting leaves all three models in the cache.
    EXPECT_EQ(view.cache().size(), 3u);
    EXPECT_EQ(view.detail(app->result()->ranking.candidates[0]), first);
}

TEST(ResultsViewTest, AClickOnEmptySpaceInTheListClearsTheSelection) {
    auto app = makeAppModel();
    app->accept(
        resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox), candidate(3, 12, kBox, true)}, 0));
    ResultsView view(app.get(), *app->result());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_NE(view.selectedView(), nullptr);

    QListWidget* list = view.candidateList();
    // Four pixels above the viewport's bottom, below the last entry, where itemAt finds nothing.
    const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 4);
    ASSERT_FALSE(list->itemAt(below));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(app->selectedCandidateID(), std::nullopt);
    EXPECT_EQ(view.selectedView(), nullptr);
    EXPECT_EQ(placeholderText(view), "Select a window");
    EXPECT_TRUE(view.candidateList()->selectedItems().isEmpty());

    // A click on a row picks it again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(app->selectedCandidateID(), 2u);

    // Also a pick that the list does not show (a candidate hidden by the
    // filters) goes.
    app->setSelectedCandidateID(3);
    ASSERT_NE(view.selectedView(), nullptr);
    // Empty space clears even a pick that has no list item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(app->selectedCandidateID(), std::nullopt);
    EXPECT_EQ(view.selectedView(), nullptr);
}

TEST(ResultsViewTest, TheRowTitleIsCutAtTheWidthTheRowHas) {
    const QString name = QStringLiteral("An Application With A Name Long Enough To Need Some Room");
    CandidateRow row(candidate(1, 10, kBox, false, name.toStdString()), true);
    auto* title = row.findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    const int full = title->fontMetrics().horizontalAdvance(name);
    // Wider than 260, so a row 220 wide cannot show the name whole.
    ASSERT_GT(full, 260);

    // With 200 pixels beyond the text's full width, the title shows uncut.
    row.resize(full + 200, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_EQ(title->text(), name);

    row.resize(220, row.height());
    // Processing events lets the resize reach the row, which cuts the title again for the new
    // width.
    QCoreApplication::processEvents();
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << title->text().toStdString();
    // The cut text must fit its label, and the label must end inside the row.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    EXPECT_LE(title->geometry().right(), row.width());
}

TEST(ResultsViewTest, RowsFollowTheListsWidthAndCutLongTitles) {
    const QString name =
        QStringLiteral("An Application With A Name Long Enough To Need Some Room In The List");
    auto app = makeAppModel();
    app->accept(resultWith({candidate(1, 10, kBox, false, name.toStdString()), candidate(2, 11, kBox)}));
    ResultsView view(app.get(), *app->result());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.candidateList();
    auto* row = qobject_cast<CandidateRow*>(list->itemWidget(list->item(0)));
    ASSERT_TRUE(row);
    auto* title = row->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    // Wider than 420, the widest list, so the title is cut at both widths tried.
    ASSERT_GT(title->fontMetrics().horizontalAdvance(name), 420) << "the name must not fit in any list";

    // The list at its narrowest, then at its widest.
    for (const int width : {260, 420}) {
        SCOPED_TRACE(width);
        // The list asks for 260 or 420 and the pane for 10000; the splitter shares out the real
        // width between them.
        view.selectedView()->splitter()->setSizes({width, 10'000});
        // The list lays its rows out again on a later turn of the event loop.
        QListWidgetItem* first = list->item(0);
        // Waits until the list has the requested width and the first row widget has moved onto its
        // item's rectangle.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return view.candidates()->width() == width &&
                   list->itemWidget(first)->geometry() == list->visualItemRect(first);
        }));
        ASSERT_EQ(view.candidates()->width(), width);
        const int viewport = list->viewport()->width();
        // No horizontal scrolling, because rows take the viewport width less the list spacing on
        // both sides.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        for (int i = 0; i < 2; ++i) {
            QWidget* widget = list->itemWidget(list->item(i));
            EXPECT_EQ(widget->geometry(), list->visualItemRect(list->item(i)));
            // For example, a 400-wide viewport with spacing 4 gives rows 392 wide.
            EXPECT_EQ(widget->width(), viewport - 2 * list->spacing()) << "row " << i;
        }
        EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << title->text().toStdString();
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
        // The title's right edge, mapped into viewport coordinates, stays within the viewport.
        EXPECT_LE(title->mapTo(list->viewport(), QPoint(title->width(), 0)).x(), viewport);
    }
}

TEST(ResultsViewTest, UpAndDownWalkTheWholeListWhileThePaneFollows) {
    auto app = makeAppModel();
    // The hidden candidate puts the toggle at the end of the list.
    app->accept(resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox), candidate(3, 12, kBox),
                            candidate(4, 13, kBox), candidate(5, 14, kBox, true)},
                           0));
    ResultsView view(app.get(), *app->result());
    ASSERT_NE(view.hiddenToggle(), nullptr);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Keys are sent to whichever widget has focus, so the list must hold focus first.
    view.candidateList()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view.candidateList());

    // The keys go wherever the focus is, as typed keys do.
    const struct {
        Qt::Key key;
        std::uint32_t picked;
    } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Down, 4}, {Qt::Key_Down, 4},
                 {Qt::Key_Up, 3},   {Qt::Key_Up, 2},   {Qt::Key_Up, 1}};
    // Down at window 4 stays on 4, because the toggle after row 4 is never picked, and Up walks
    // back to 1 while focus stays on the list.
    for (const auto& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, view.candidateList()) << "before the step to " << step.picked;
        QTest::keyClick(focus, step.key);
        EXPECT_EQ(app->selectedCandidateID(), step.picked);
        ASSERT_NE(view.selectedView(), nullptr);
        EXPECT_EQ(view.selectedView()->detail()->id(), step.picked);
    }
    EXPECT_EQ(QApplication::focusWidget(), view.candidateList());
    // Passed by, yet still there to click.
    EXPECT_TRUE(view.hiddenToggle()->isEnabled());
}

// Only a click just below the last row clears the pick. Gaps between rows, row margins and the
// space above the first row keep it, for single and double clicks alike.
TEST(ResultsViewTest, AClickBetweenOrBesideRowsKeepsThePick) {
    auto app = makeAppModel();
    app->accept(resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox), candidate(3, 12, kBox)}, 1));
    ResultsView view(app.get(), *app->result());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.candidateList();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    const QRect last = list->visualItemRect(list->item(2));
    // Both gaps and margins must exist, or these cases would have nowhere to click.
    ASSERT_GT(second.top(), first.bottom() + 1) << "rows without a gap between them";
    ASSERT_GT(first.left(), 0) << "rows without a margin";

    const struct {
        const char* name;
        QPoint at;
        bool clears;
    } clicks[] = {
        {"gap between the first two rows", QPoint(first.center().x(), first.bottom() + 1), false},
        {"gap above the last row", QPoint(last.center().x(), last.top() - 1), false},
        {"left margin of a row", QPoint(0, second.center().y()), false},
        {"right margin of a row", QPoint(list->viewport()->width() - 1, first.center().y()), false},
        {"above the first row", QPoint(first.center().x(), 0), false},
        {"just below the last row", QPoint(last.center().x(), last.bottom() + 1), true},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        ASSERT_EQ(list->itemAt(click.at), nullptr);
        for (const bool doubleClick : {false, true}) {
            // The pick is reset to 2 before each click, so every click starts from the same state.
            app->setSelectedCandidateID(2);
            if (doubleClick)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, click.at);
            else
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, click.at);
            EXPECT_EQ(app->selectedCandidateID(),
                      click.clears ? std::nullopt : std::optional<std::uint32_t>(2))
                << (doubleClick ? "double click" : "click");
            EXPECT_EQ(view.selectedView() != nullptr, !click.clears);
        }
    }
}

TEST(ResultsViewTest, ScreenReadersHearEachRowAndWhichIsPicked) {
    Candidate twin = candidate(2, 11, kBox);
    twin.duplicateCount = 2;
    auto app = makeAppModel();
    app->accept(resultWith({candidate(1, 10, kBox, false, "Editor"), twin, candidate(3, 12, kBox, true)}, 0));
    ResultsView view(app.get(), *app->result());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    app->setSelectedCandidateID(2);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.candidateList());
    ASSERT_TRUE(list);
    QStringList names;
    QStringList selected;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* cell = list->child(i);
        ASSERT_TRUE(cell);
        names << cell->text(QAccessible::Name);
        if (cell->state().selected)
            selected << cell->text(QAccessible::Name);
    }
    // Each row's name joins the title, Suggested for the ranked-first row, the geometry and the
    // badge texts with commas; the toggle's name is its text, and only row 2 is selected after
    // picking 2.
    const QStringList expected{
        "Editor, Suggested, Window 1 · 300 × 200 at 100, 100, Application window",
        "Owner, Window 2 · 300 × 200 at 100, 100, Application window, ×2 identical",
        "Show 1 window hidden by filters",
    };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(selected, QStringList{expected[1]});
}

TEST(ResultsViewTest, ToolbarCallsTheModelsActions) {
    AppSettings settings;
    // The default mode is timed, yet Inspect Again asks for interactive.
    settings.defaultInspectionMode = InspectionMode::timed;
    auto app = makeAppModel(settings);
    std::vector<std::optional<InspectionMode>> inspections;
    std::vector<std::optional<int>> timed;
    app->startInspection = [&](std::optional<InspectionMode> mode) { inspections.push_back(mode); };
    app->startTimed = [&](std::optional<int> delay) { timed.push_back(delay); };
    app->accept(resultWith({candidate(1, 10, kBox)}));
    ResultsView view(app.get(), *app->result());

    // The toolbar action with exactly this text, or null when none matches.
    auto action = [&](const QString& text) {
        for (QAction* a : view.toolbar()->actions()) {
            if (a->text() == text)
                return a;
        }
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(action("Inspect Again"), nullptr);
    EXPECT_EQ(action("Inspect Again")->toolTip(), "Inspect another window (Ctrl+Shift+I)");
    action("Inspect Again")->trigger();
    EXPECT_EQ(inspections, std::vector<std::optional<InspectionMode>>{InspectionMode::interactive});

    QStringList delays;
    for (QAction* a : view.timedButton()->menu()->actions()) {
        delays << a->text();
        test::choose(a);
    }
    EXPECT_EQ(delays, (QStringList{"In 3 Seconds", "In 5 Seconds", "In 10 Seconds"}));
    EXPECT_EQ(timed, (std::vector<std::optional<int>>{3, 5, 10}));

    // Clear drops the result from the app model.
    action("Clear")->trigger();
    EXPECT_FALSE(app->result());
}

TEST(ResultsViewTest, SplitKeepsItsLimits) {
    auto app = makeAppModel();
    app->accept(resultWith({candidate(1, 10, kBox)}));
    ResultsView view(app.get(), *app->result());
    // 500 is less than 260 + 380, so the window is narrower than both minimums together.
    view.resize(500, 600);
    view.show();
    QSplitter* split = view.selectedView()->splitter();
    ASSERT_EQ(split->count(), 2);
    EXPECT_GE(split->widget(0)->minimumWidth(), 260);
    EXPECT_LE(split->widget(0)->maximumWidth(), 420);
    EXPECT_GE(split->widget(1)->minimumWidth(), 380);
    // Narrower than both together: neither side gives up its minimum.
    EXPECT_GE(split->widget(0)->width(), 260);
    EXPECT_GE(split->widget(1)->width(), 380);
}

// A banner names how many windows of the same process share identical bounds. Two to five are
// spelled out and six or more appear as digits; hidden ones count too. A single window, or one
// window per process, gives no banner.
TEST(ResultsViewTest, BannersNameTheIdenticalGroupOfTheWindowsProcess) {
    const Rect other(500, 500, 50, 50);
    auto group = [](std::size_t n, std::int32_t pid, std::uint32_t firstID, bool hidden = false) {
        std::vector<Candidate> list;
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(candidate(firstID + static_cast<std::uint32_t>(i), pid, kBox, hidden && i > 0));
        return list;
    };
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        QStringList banners;
    };
    auto with = [](std::vector<Candidate> a, const std::vector<Candidate>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"alone", with(group(1, 10, 1), {candidate(9, 10, other)}), {}},
        {"two", group(2, 10, 1), {"Two windows from this application occupy identical screen coordinates."}},
        {"five",
         group(5, 10, 1),
         {"Five windows from this application occupy identical screen coordinates."}},
        {"six", group(6, 10, 1), {"6 windows from this application occupy identical screen coordinates."}},
        {"another process", with(group(1, 10, 1), group(1, 11, 2)), {}},
        {"hidden ones count",
         group(3, 10, 1, true),
         {"Three windows from this application occupy identical screen coordinates."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectedResultView::banners(resultWith(c.candidates), 1), c.banners);
    }
}

// Each accepted result gets its own ResultsView. A second section over the same result reuses that
// result's detail models. A new result, or Clear, lets the old models be destroyed.
TEST(InspectorViewResultsTest, OneResultsScreenPerResultItsModelsStandWithItAndClearDropsThem) {
    auto app = makeAppModel();
    InspectorView section(*app);
    EXPECT_NE(qobject_cast<LandingView*>(section.content()), nullptr);

    app->accept(resultWith({candidate(1, 10, kBox), candidate(2, 11, kBox)}));
    auto* first = qobject_cast<ResultsView*>(section.content());
    ASSERT_NE(first, nullptr);
    QPointer<WindowDetailModel> model = first->selectedView()->detail();
    ASSERT_FALSE(model.isNull());

    // The section built again, as after a visit to another section: the
    // result's models, not new ones.
    {
        InspectorView again(*app);
        auto* shown = qobject_cast<ResultsView*>(again.content());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->selectedView()->detail(), model.data());
    }
    // With the extra section gone and events drained, the model still lives, because it belongs
    // with the result and not with the section that showed it.
    test::drainEvents();
    EXPECT_FALSE(model.isNull());

    // Another result: a fresh screen, fresh models.
    app->accept(resultWith({candidate(1, 10, kBox)}));
    auto* second = qobject_cast<ResultsView*>(section.content());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->result().id, first->result().id);
    // Polls for up to five seconds, since the old models go on a later turn of the event loop and
    // not at once.
    EXPECT_TRUE(test::runUntil([&] { return model.isNull(); }, std::chrono::seconds(5)));

    // "Clear" goes back to the landing page and drops the models.
    model = second->selectedView()->detail();
    for (QAction* action : second->toolbar()->actions()) {
        if (action->text() == "Clear")
            action->trigger();
    }
    EXPECT_FALSE(app->result());
    EXPECT_NE(qobject_cast<LandingView*>(section.content()), nullptr);
    EXPECT_TRUE(test::runUntil([&] { return model.isNull(); }, std::chrono::seconds(5)));
}

} // namespace
} // namespace paneprobe
