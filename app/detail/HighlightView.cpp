/*
 * Works out where a window highlight and its label pill go, and paints them. HighlightGeometry is
 * pure rectangle maths. It grows the outline by half the line width, picks the screen that should
 * hold the pill, and places the pill there. It also computes a panel frame that covers the outline
 * and pill, clipped to the union of all screens. HighlightView paints the outline, four corner
 * marks, and a pill with an optional icon, the name and the detail. shape() returns a region
 * covering only those painted parts. Mouse events pass through the view.
 */
#include "app/detail/HighlightView.h"

#include "app/detail/OverlayPaint.h"
#include "app/ui/Brand.h"
#include "app/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace paneprobe {

namespace HighlightGeometry {

namespace {

double area(const QRectF& rect) {
    // Empty intersections count as zero area, so a screen that does not touch the rectangle never
    // wins.
    return rect.isEmpty() ? 0 : rect.width() * rect.height();
}

// The screen that overlaps a rectangle most; none when none overlaps it.
std::optional<QRectF> mostOverlapping(const QRectF& rect, const std::vector<QRectF>& screens) {
    std::optional<QRectF> best;
    // Because the comparison is strict and starts from 0, a screen needs a positive overlap to
    // count, and on a tie the earlier screen in the list wins.
    double bestArea = 0;
    for (const QRectF& screen : screens) {
        const double overlap = area(screen.intersected(rect));
        if (overlap > bestArea) {
            best = screen;
            bestArea = overlap;
        }
    }
    return best;
}

} // namespace

std::optional<QRectF> labelArea(const QRectF& window, const std::vector<QRectF>& screens) {
    const QRectF normal = window.normalized();
    if (auto screen = mostOverlapping(normal, screens)) {
        return screen;
    }
    // A window lying just off every screen is tried again, grown by margin on each side.
    return mostOverlapping(normal.adjusted(-margin, -margin, margin, margin), screens);
}

std::optional<QRectF> panelFrame(const QRectF& window, const std::vector<QRectF>& screens, double thickness,
                                 double pillWidth) {
    const QRectF normal = window.normalized();
    QRectF frame = normal.adjusted(-margin, -margin, margin, margin);
    if (pillWidth > 0) {
        // The pill goes where the view will draw it, on the window's screen,
        // and the panel reaches 2 past it: to the right of a narrow window,
        // to the left of one at the screen's right edge.
        const QRectF outline = outer(normal, thickness);
        // When no screen is close, the room is the frame widened by a strip from 2 left of the
        // outline, pillWidth + 4 wide. The pill then sits at the outline's corner, unconstrained
        // by any screen.
        const QRectF room = labelArea(normal, screens)
                                .value_or(frame.united(
                                    QRectF(outline.left() - 2, frame.top(), pillWidth + 4, frame.height())));
        // pill adds the 16 of padding back, so it is taken off here. Growing by 2 keeps the pill's
        // border inside the panel.
        frame = frame.united(pill(outline, pillWidth - 16, room).adjusted(-2, -2, 2, 2));
    }
    QRectF everything;
    for (const QRectF& screen : screens) {
        // A null rect seeds the union; after that, each screen is added in turn.
        everything = everything.isNull() ? screen : everything.united(screen);
    }
    // With no screens at all, the frame is left unclipped.
    if (!everything.isNull()) {
        frame = frame.intersected(everything);
    }
    // A window entirely off every screen clips to nothing, so no panel frame is returned.
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1) {
        return std::nullopt;
    }
    return frame;
}

double lineWidth(double thickness) {
    return std::max(thickness, 1.0);
}

QRectF outer(const QRectF& target, double thickness) {
    // Drawn with a pen this wide, the stroke's inner edge meets the target exactly and the whole
    // line sits outside it.
    const double half = lineWidth(thickness) / 2;
    return target.adjusted(-half, -half, half, half);
}

double cornerLength(const QRectF& outer) {
    // For example, a 100×40 outline gives 10, a 20×20 outline gives 5 and is raised to 6, and a
    // 200×200 outline gives 50 and is capped at 18.
    const double length = std::min(outer.width(), outer.height()) * 0.25;
    return length < 6 ? 6 : std::min(length, 18.0);
}

QRectF pill(const QRectF& outer, double contentWidth, const QRectF& area) {
    // The width is capped to leave 2 free on each side of the area.
    const double width = std::min(contentWidth + 16, area.width() - 4);
    // Above the outline; inside its top edge when that leaves the area; up
    // from the bottom when even that does; down to the area's top when the
    // window's top is above it.
    double top = outer.top() - 4 - pillHeight;
    if (top < area.top()) {
        top = outer.top() + 4;
    }
    if (top + pillHeight > area.bottom()) {
        top = area.bottom() - 2 - pillHeight;
    }
    if (top < area.top()) {
        top = area.top() + 2;
    }
    double left = outer.left();
    // For example, with an area right edge of 1000, outline left of 950 and width of 100, the pill
    // moves to 898.
    if (left + width > area.right()) {
        left = area.right() - width - 2;
    }
    // This clamp comes last, so a pill as wide as the area still starts 2 inside its left edge.
    left = std::max(left, area.left() + 2);
    return QRectF(left, top, width, pillHeight);
}

} // namespace HighlightGeometry

namespace {

using OverlayPaint::withAlpha;

constexpr double kIconSize = 16;

QFont titleFont() {
    return TextStyles::font(TextStyle::callout, QFont::DemiBold);
}

QString detailText(const QString& detail) {
    // pillWidth measures this same padded string, so the measured width matches the drawn text.
    return QStringLiteral("  ") + detail;
}

// The colour moved a share of the way to white.
QColor towardsWhite(const QColor& color, double share) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) {
        return color;
    }
    // Each channel moves that share of its gap to 1. For example, red 0.2 with share 0.35 becomes
    // 0.2 + 0.8 × 0.35 = 0.48. Alpha is kept.
    return QColor::fromRgbF(static_cast<float>(rgb.redF() + (1 - rgb.redF()) * share),
                            static_cast<float>(rgb.greenF() + (1 - rgb.greenF()) * share),
                            static_cast<float>(rgb.blueF() + (1 - rgb.blueF()) * share), rgb.alphaF());
}

// The four L-shaped corner marks, each from the horizontal edge to the
// corner and on along the vertical edge.
QPainterPath cornerMarks(const QRectF& outer) {
    const double len = HighlightGeometry::cornerLength(outer);
    QPainterPath path;
    for (const double y : {outer.top(), outer.bottom()}) {
        // Marks at the top run down the side, and marks at the bottom run up.
        const double towards = y == outer.top() ? len : -len;
        path.moveTo(outer.left() + len, y);
        path.lineTo(outer.left(), y);
        path.lineTo(outer.left(), y + towards);
        path.moveTo(outer.right() - len, y);
        path.lineTo(outer.right(), y);
        path.lineTo(outer.right(), y + towards);
    }
    return path;
}

QRegion regionOf(const QPainterPath& path) {
    // Winding fill keeps overlapping parts of the stroked path inside the region instead of
    // cancelling them.
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

} // namespace

HighlightView::HighlightView(QWidget* parent) : QWidget(parent), color(Brand::violet()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont HighlightView::detailFont() {
    return TextStyles::monospaced(TextStyle::subheadline);
}

double HighlightView::pillWidth(const QString& label, const QString& detail, const QIcon& icon) {
    // The icon adds its 16 plus a 6 gap, matching the 22 that paintEvent advances. The final 16 is
    // 8 of padding on each side.
    const double iconWidth = icon.isNull() ? 0 : kIconSize + 6;
    return iconWidth + QFontMetricsF(titleFont()).horizontalAdvance(label) +
           QFontMetricsF(detailFont()).horizontalAdvance(detailText(detail)) + 16;
}

QRectF HighlightView::pillRect() const {
    // When no label area has been set, the whole widget is the area.
    return HighlightGeometry::pill(HighlightGeometry::outer(target, thickness),
                                   pillWidth(label, detail, icon) - 16,
                                   labelArea.isEmpty() ? QRectF(rect()) : labelArea);
}

QRegion HighlightView::shape() const {
    const double t = HighlightGeometry::lineWidth(thickness);
    const QRectF outer = HighlightGeometry::outer(target, thickness);
    // The outline's band, rounded outwards to whole pixels.
    const QRect outside = outer.adjusted(-t / 2, -t / 2, t / 2, t / 2).toAlignedRect();
    const QRectF insideF = outer.adjusted(t / 2, t / 2, -t / 2, -t / 2);
    QRegion region(outside);
    // A thick outline around a tiny window leaves no hole.
    if (insideF.width() > 0 && insideF.height() > 0) {
        // The hole is rounded inwards with ceil and floor. The -1 is there because a QRect built
        // from two points includes its bottom-right point.
        const QRect inside(
            QPoint(static_cast<int>(std::ceil(insideF.left())), static_cast<int>(std::ceil(insideF.top()))),
            QPoint(static_cast<int>(std::floor(insideF.right())) - 1,
                   static_cast<int>(std::floor(insideF.bottom())) - 1));
        region -= QRegion(inside);
    }
    QPainterPathStroker stroker;
    // This matches the corner marks' pen width of t + 2 in paintEvent, so their region covers what
    // is drawn.
    stroker.setWidth(t + 2);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    region += regionOf(stroker.createStroke(cornerMarks(outer)));
    QPainterPath pill;
    pill.addRoundedRect(pillRect(), 7, 7);
    region += regionOf(pill);
    return region & QRegion(rect());
}

void HighlightView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = HighlightGeometry::lineWidth(thickness);
    const QRectF outer = HighlightGeometry::outer(target, thickness);

    if (translucent_) {
        painter.fillRect(target, withAlpha(color, 0.1));
        painter.setPen(
            QPen(withAlpha(QColor(Qt::black), 0.35), t + 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
    }
    painter.setPen(QPen(color, t, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer);

    painter.setPen(QPen(towardsWhite(color, 0.35), t + 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.drawPath(cornerMarks(outer));

    // The label pill.
    const QRectF pill = pillRect();
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, 7, 7);
    painter.fillPath(pillPath, withAlpha(Brand::ink(), translucent_ ? 0.92 : 1.0));
    painter.setPen(QPen(withAlpha(color, 0.9), 1));
    painter.drawPath(pillPath);

    double penX = pill.left() + 8;
    if (!icon.isNull()) {
        icon.paint(&painter, QRectF(penX, pill.center().y() - kIconSize / 2, kIconSize, kIconSize).toRect());
        penX += 22;
    }
    painter.save();
    // The 4-pixel inset cuts off text that overflows a pill narrowed to fit its area, before it
    // reaches the rounded ends.
    painter.setClipRect(pill.adjusted(4, 0, -4, 0));
    const QFont title = titleFont();
    const QFont detailed = detailFont();
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detailed);
    painter.setFont(title);
    painter.setPen(Qt::white);
    // The baseline is set so each font's line box is centred vertically in the pill: centre minus
    // half the height plus the ascent.
    painter.drawText(QPointF(penX, pill.center().y() - titleMetrics.height() / 2 + titleMetrics.ascent()),
                     label);
    penX += titleMetrics.horizontalAdvance(label);
    painter.setFont(detailed);
    painter.setPen(OverlayPaint::white(0.8));
    painter.drawText(QPointF(penX, pill.center().y() - detailMetrics.height() / 2 + detailMetrics.ascent()),
                     detailText(detail));
    painter.restore();
}

} // namespace paneprobe
