/*
 * Checks the HighlightGeometry helpers against tables of windows, screens and expected rectangles
 * in points, and the hit shape HighlightView builds from them. panelFrame grows a window by a
 * margin, clips it to the screens and widens it for a long label; labelArea gives the rectangle
 * the label pill must stay in; outer, lineWidth and cornerLength size the outline; pill places the
 * label within a given area. The last test reads the results back through HighlightView::shape()
 * and pillRect().
 */
#include "app/detail/HighlightView.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using namespace HighlightGeometry;

const std::vector<QRectF> kOneScreen{QRectF(0, 0, 1920, 1080)};

TEST(HighlightGeometryTest, ThePanelIsTheWindowWithItsMarginClippedToTheScreens) {
    const struct {
        const char* name;
        QRectF window;
        std::vector<QRectF> screens;
        // The margin is 46 on each side: at (500, 0) the top 46 is clipped off, the two-screen
        // window fits their union unclipped, and a right edge at −146 + 100 + 46 = 0, or 0.5,
        // leaves under one point and so no frame, while −145 leaves exactly 1.
        std::optional<QRectF> frame;
    } cases[] = {
        {"inside", QRectF(100, 100, 200, 100), kOneScreen, QRectF(54, 54, 292, 192)},
        {"touching the top", QRectF(500, 0, 200, 100), kOneScreen, QRectF(454, 0, 292, 146)},
        {"over two screens",
         QRectF(1900, 500, 100, 100),
         {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)},
         QRectF(1854, 454, 192, 192)},
        {"no screens: unclipped", QRectF(-500, -500, 10, 10), {}, QRectF(-546, -546, 102, 102)},
        {"outside every screen", QRectF(-5000, -5000, 100, 100), kOneScreen, std::nullopt},
        {"margin only touches the screen", QRectF(-146, 100, 100, 100), kOneScreen, std::nullopt},
        {"less than a point left", QRectF(-145.5, 100, 100, 100), kOneScreen, std::nullopt},
        {"one point left", QRectF(-145, 100, 100, 100), kOneScreen, QRectF(0, 54, 1, 192)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelFrame(c.window, c.screens), c.frame) << c.name;
    }
}

TEST(HighlightGeometryTest, ALabelLongerThanTheWindowWidensThePanelToTheRight) {
    // A 40 × 30 window with thickness 3: the outline's left edge is 1.5
    // left of the window.
    const QRectF narrow(500, 500, 40, 30);
    // With thickness 3 the outline starts at 498.5; a 300-wide pill ends at 798.5 and the frame is
    // stretched to 2 past it, 800.5 − 454 = 346.5, while an 80-wide pill fits in the unwidened
    // 132.
    const struct {
        const char* name;
        QRectF window;
        double pillWidth;
        std::optional<QRectF> frame;
    } cases[] = {
        {"pill within the margin", narrow, 80, QRectF(454, 454, 132, 122)},
        {"pill reaching past the margin: 2 beyond it", narrow, 300, QRectF(454, 454, 346.5, 122)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelFrame(c.window, kOneScreen, 3, c.pillWidth), c.frame) << c.name;
    }
    // In the widened panel the pill keeps its place and its whole width.
    const QRectF frame = *panelFrame(narrow, kOneScreen, 3, 300);
    const QRectF target = narrow.translated(-frame.topLeft());
    // In panel coordinates the window sits at (46, 46) and its outline at 44.5; the pill is 16
    // wider than its content, 284 + 16 = 300, and sits 28 above the outline, 44.5 − 28 = 16.5.
    EXPECT_EQ(pill(outer(target, 3), 300 - 16, QRectF(QPointF(), frame.size())), QRectF(44.5, 16.5, 300, 24));
}

// A larger monitor with a smaller one beside it, bottoms aligned: above the
// smaller one lies a dead zone that no screen shows.
const std::vector<QRectF> kLargeAndSmall{QRectF(0, 0, 2560, 1440), QRectF(2560, 720, 1280, 720)};

TEST(HighlightGeometryTest, ThePillStaysWholeOnTheWindowsScreen) {
    // Thickness 3: the outline is 1.5 outside the window on every side.
    const struct {
        const char* name;
        QRectF window;
        std::vector<QRectF> screens;
        double pillWidth;
        QRectF frame;
        // At the right edge the outline starts at 1798.5 and a 300-wide pill would reach 2098.5,
        // so it is pulled back to end 2 inside the screen at 1918, and the frame widens left to 2
        // before it, 1616.
        QRectF pill;
    } cases[] = {
        {"at the right edge: widened to the left", QRectF(1800, 500, 40, 30), kOneScreen, 300,
         QRectF(1616, 454, 304, 122), QRectF(1618, 470.5, 300, 24)},
        {"narrow window at the right edge", QRectF(1880, 500, 20, 30), kOneScreen, 200,
         QRectF(1716, 454, 204, 122), QRectF(1718, 470.5, 200, 24)},
        {"mostly past the left edge: widened to the right", QRectF(-80, 500, 100, 30), kOneScreen, 200,
         QRectF(0, 454, 204, 122), QRectF(2, 470.5, 200, 24)},
        {"top above the screen", QRectF(500, -100, 200, 150), kOneScreen, 116, QRectF(454, 0, 292, 96),
         QRectF(498.5, 2, 116, 24)},
        {"top of the smaller screen: inside the outline, not in the dead zone", QRectF(2700, 720, 400, 300),
         kLargeAndSmall, 116, QRectF(2654, 674, 492, 392), QRectF(2698.5, 722.5, 116, 24)},
        {"over both screens, mostly on the smaller one", QRectF(2500, 720, 400, 300), kLargeAndSmall, 116,
         QRectF(2454, 674, 492, 392), QRectF(2562, 722.5, 116, 24)},
        {"mostly on the larger one", QRectF(2200, 700, 400, 300), kLargeAndSmall, 116,
         QRectF(2154, 654, 492, 392), QRectF(2198.5, 670.5, 116, 24)},
        {"wider than its screen: the screen minus 4",
         QRectF(100, 500, 40, 30),
         {QRectF(0, 0, 200, 1080)},
         300,
         QRectF(0, 454, 200, 122),
         QRectF(2, 470.5, 196, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = panelFrame(c.window, c.screens, 3, c.pillWidth);
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, c.frame);
        const auto area = labelArea(c.window, c.screens);
        ASSERT_TRUE(area);
        // The view draws it there: the same rectangle in the panel's
        // coordinates, and all of it on one screen.
        const QPointF origin = frame->topLeft();
        // Content width is the pill width minus 16, and the area from labelArea, moved into the
        // panel's coordinates, bounds where pill may put it.
        const QRectF drawn =
            pill(outer(c.window.translated(-origin), 3), c.pillWidth - 16, area->translated(-origin));
        EXPECT_EQ(drawn.translated(origin), c.pill);
        EXPECT_TRUE(area->contains(c.pill));
        EXPECT_TRUE(frame->contains(c.pill));
    }
}

TEST(HighlightGeometryTest, OutlineAndCornerMarks) {
    const struct {
        QRectF target;
        double thickness;
        double lineWidth;
        QSizeF outer;
        // The expected lengths fit a quarter of the outer rectangle's shorter side held between 6
        // and 18: 43 / 4 = 10.75, while 13 / 4 rises to 6 and 103 / 4 falls to 18.
        double corner;
    } cases[] = {
        {QRectF(0, 0, 10, 10), 3, 3, QSizeF(13, 13), 6},
        {QRectF(0, 0, 200, 100), 3, 3, QSizeF(203, 103), 18},
        {QRectF(0, 0, 40, 80), 3, 3, QSizeF(43, 83), 10.75},
        // Below 1 it is drawn as 1 (the rim and the marks are then 3 wide).
        {QRectF(0, 0, 10, 10), 0.2, 1, QSizeF(11, 11), 6},
        {QRectF(0, 0, 10, 10), -4, 1, QSizeF(11, 11), 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineWidth(c.thickness), c.lineWidth);
        const QRectF o = outer(c.target, c.thickness);
        EXPECT_EQ(o.size(), c.outer);
        // outer grows the target by half the line width on each side, so 10 + 3 = 13 and the
        // centre stays put.
        EXPECT_EQ(o.center(), c.target.center());
        EXPECT_DOUBLE_EQ(cornerLength(o), c.corner);
    }
}

TEST(HighlightGeometryTest, ThePillSitsAboveTheOutlineAndStaysInsideTheView) {
    const QSizeF view(292, 192);
    const QRectF outline(44.5, 44.5, 203, 103);
    const struct {
        const char* name;
        QRectF outer;
        double content;
        QSizeF view;
        // In the second case a pill above the outline would start at −29.5, so it moves inside to
        // 2.5; near the right it is pulled back to end 2 inside, 292 − 2 − 266 = 24; a 25-high
        // view has no room for 2.5 + 24, so it sits 2 below the view's top.
        QRectF pill;
    } cases[] = {
        {"above the outline", outline, 100, view, QRectF(44.5, 16.5, 116, 24)},
        {"window at the screen's top: inside the top edge", QRectF(44.5, -1.5, 203, 103), 100,
         QSizeF(292, 146), QRectF(44.5, 2.5, 116, 24)},
        {"near the right edge: pulled left, 2 inside", outline, 250, view, QRectF(24, 16.5, 266, 24)},
        {"wider than the panel: panel minus 4", outline, 1000, view, QRectF(2, 16.5, 288, 24)},
        {"view too low for either: its top wins", QRectF(10, -1.5, 50, 20), 40, QSizeF(80, 25),
         QRectF(10, 2, 56, 24)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pill(c.outer, c.content, QRectF(QPointF(), c.view)), c.pill) << c.name;
    }
}

TEST(HighlightViewTest, WithoutACompositorOnlyTheOutlineMarksAndPillRemain) {
    HighlightView view;
    view.resize(292, 192);
    view.target = QRectF(46, 46, 200, 100);
    view.label = QStringLiteral("Fixture");
    view.detail = QStringLiteral("200 × 100");
    const QRegion shape = view.shape();
    // The outline band and the pill are kept; the window's inside and the
    // margin beside it are not.
    EXPECT_TRUE(shape.contains(QPoint(45, 100)));
    EXPECT_TRUE(shape.contains(view.pillRect().center().toPoint()));
    EXPECT_FALSE(shape.contains(QPoint(146, 96)));
    EXPECT_FALSE(shape.contains(QPoint(20, 100)));
    // A corner mark reaches past the band along its edge.
    EXPECT_TRUE(shape.contains(QPoint(56, 42)));
    // Both points lie on the same row just above the band, and only the one near the left corner,
    // x = 56, falls within a corner mark.
    EXPECT_FALSE(shape.contains(QPoint(100, 42)));
}

} // namespace
} // namespace paneprobe
