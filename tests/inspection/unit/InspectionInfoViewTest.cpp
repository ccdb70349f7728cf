/*
 * Tests the plain-text content that InspectionInfoView::content builds from an InspectionHUDModel,
 * the view's size hint, and where infoPanelFrame puts the info panel. Each content test fills a
 * fresh model with candidates, hidden counts, a point or a selected id, builds the content, and
 * compares its count, rows, overflow line, hidden line, coordinates and hint. The size test
 * watches sizeHint change as the model's candidates change. The placement test is a table of
 * pointer positions, panel sizes and screen areas with the frame each should produce.
 */
#include "app/inspection/InspectionInfoView.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// Every candidate is 800 × 600 and owned by PID 4321. Passing std::nullopt as the owner makes the
// row fall back to "PID 4321" as its title.
Candidate candidate(std::uint32_t id, std::optional<std::string> owner = "Fixture",
                    std::int64_t duplicates = 1, WindowCategory category = WindowCategory::regular) {
    Candidate c;
    c.window.id = id;
    c.window.ownerPID = 4321;
    c.window.ownerName = std::move(owner);
    c.window.bounds = Rect(0, 0, 800, 600);
    c.category = category;
    c.duplicateCount = duplicates;
    return c;
}

// The ids run from 100 upward, so the candidate at list index i has id 100 + i, which the
// selection test depends on.
std::vector<Candidate> candidates(std::size_t n) {
    std::vector<Candidate> list;
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back(candidate(static_cast<std::uint32_t>(100 + i)));
    }
    return list;
}

// Rows stop at six and the rest become "+ N more", with N = visible − 6 (9 gives "+ 3 more"). One
// window reads "window" in the singular, and zero reads "No windows here". The hidden line appears
// only when the hidden count is above zero. The hint is the same in every case.
TEST(InspectionInfoViewTest, CountsListsUpToSixAndTellsWhatIsLeftOut) {
    const struct {
        std::size_t visible;
        std::int64_t hidden;
        QString count;
        std::size_t rows;
        std::optional<QString> more;
        std::optional<QString> hiddenLine;
    } cases[] = {
        {9, 0, "9 windows under the pointer", 6, QStringLiteral("+ 3 more"), std::nullopt},
        {6, 0, "6 windows under the pointer", 6, std::nullopt, std::nullopt},
        {2, 0, "2 windows under the pointer", 2, std::nullopt, std::nullopt},
        {1, 1, "1 window under the pointer", 1, std::nullopt,
         QStringLiteral("1 hidden by filters (shown in results)")},
        {0, 2, "No windows here", 0, std::nullopt, QStringLiteral("2 hidden by filters (shown in results)")},
    };
    for (const auto& c : cases) {
        InspectionHUDModel model;
        model.setCandidates(candidates(c.visible));
        model.setHiddenCount(c.hidden);
        const auto content = InspectionInfoView::content(model);
        EXPECT_EQ(content.count, c.count);
        EXPECT_EQ(content.rows.size(), c.rows);
        EXPECT_EQ(content.more, c.more);
        EXPECT_EQ(content.hidden, c.hiddenLine);
        EXPECT_EQ(content.hint,
                  QStringLiteral("Click or ↩ to inspect · ↑↓ or scroll to choose · Esc to cancel"));
    }
}

// Truncation is toward zero, not floor: −0.7 becomes 0 and −12.5 becomes −12, where floor would
// give −1 and −13. 7.99 becomes 7.
TEST(InspectionInfoViewTest, CoordinatesAreTruncatedTowardsZero) {
    const struct {
        Point point;
        QString text;
    } cases[] = {
        {{100.9, -0.7}, "100, 0"},
        {{-12.5, 7.99}, "-12, 7"},
        {{0, 0}, "0, 0"},
    };
    for (const auto& c : cases) {
        InspectionHUDModel model;
        model.setPoint(c.point);
        EXPECT_EQ(InspectionInfoView::content(model).coordinates, c.text);
    }
}

// A row's subtitle is the size, then the category name, then "×N identical" only when N is above
// 1. A candidate with no owner name is titled by its PID.
TEST(InspectionInfoViewTest, RowsNameTheOwnerTheSizeTheCategoryAndIdenticalWindows) {
    InspectionHUDModel model;
    model.setCandidates(
        {candidate(1, "Fixture", 2), candidate(2, std::nullopt, 1, WindowCategory::floatingPanel)});
    const auto rows = InspectionInfoView::content(model).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Fixture"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("800 × 600 · Application window · ×2 identical"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("macwindow"));
    EXPECT_EQ(rows[1].title, QStringLiteral("PID 4321"));
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("800 × 600 · Floating window"));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("square.on.square.dashed"));
}

// With ids 100–102, moving the selection from 100 to 102 moves the mark from row 0 to row 2. Every
// other field of the content stays equal.
TEST(InspectionInfoViewTest, ChangingTheSelectionOnlyMovesTheMark) {
    InspectionHUDModel model;
    model.setCandidates(candidates(3));
    model.setPoint({10, 20});
    model.setSelectedID(100);
    const auto before = InspectionInfoView::content(model);
    model.setSelectedID(102);
    const auto after = InspectionInfoView::content(model);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.coordinates, before.coordinates);
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (std::size_t i = 0; i < after.rows.size(); ++i) {
        EXPECT_EQ(after.rows[i].title, before.rows[i].title);
        EXPECT_EQ(after.rows[i].subtitle, before.rows[i].subtitle);
        EXPECT_EQ(after.rows[i].selected, i == 2);
        EXPECT_EQ(before.rows[i].selected, i == 0);
    }
}

// The height one row adds is about (six − empty) / 6. Going from six candidates to forty must add
// less than that, because only the "+ 34 more" line is added.
TEST(InspectionInfoViewTest, TheViewIsFixedInWidthAndFitsItsRows) {
    InspectionHUDModel model;
    InspectionInfoView view(&model);
    const QSize empty = view.sizeHint();
    model.setCandidates(candidates(6));
    const QSize six = view.sizeHint();
    model.setCandidates(candidates(40));
    const QSize many = view.sizeHint();
    // The width stays 330 whether there are no rows or six.
    EXPECT_EQ(empty.width(), 330);
    EXPECT_EQ(six.width(), 330);
    EXPECT_GT(six.height(), empty.height());
    // Never more than six rows: only the "more" line is added.
    EXPECT_LT(many.height() - six.height(), (six.height() - empty.height()) / 6);
}

// The panel sits 22 px right of and below the pointer and flips to the other side when it would
// cross an edge. It is then kept 4 px inside the area, whose top here is at y 25. Example: pointer
// (1800, 500) gives 1800 − 22 − 330 = 1448. Pointer (500, 1000) gives 1000 − 22 − 200 = 778.
TEST(InfoPanelPlacementTest, NextToThePointerFlippedNearTheEdgesAndKeptInside) {
    const QRect area(0, 25, 1920, 1055);
    const QSize size(330, 200);
    const struct {
        const char* name;
        QPoint mouse;
        QSize size;
        QRect area;
        QPoint place;
    } cases[] = {
        {"right of and below", {500, 500}, size, area, {522, 522}},
        {"near the right edge: left of the pointer", {1800, 500}, size, area, {1448, 522}},
        {"near the bottom: above the pointer", {500, 1000}, size, area, {522, 778}},
        {"bottom-right corner: both flips", {1900, 1070}, size, area, {1548, 848}},
        {"left of the area: 4 inside", {-100, 500}, size, area, {4, 522}},
        {"top of the area: 4 inside", {500, -100}, size, area, {522, 29}},
        {"larger than the area: the right and top bounds win",
         {50, 50},
         size,
         QRect(0, 0, 300, 150),
         {-34, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infoPanelFrame(c.mouse, c.size, c.area), QRect(c.place, c.size)) << c.name;
    }
}

} // namespace
} // namespace paneprobe
