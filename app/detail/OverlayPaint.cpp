/*
 * Colour helpers and the rounded panel background used by the overlay views; panelBackground fills
 * a rounded rectangle with the ink colour, then strokes a thin violet border just inside it.
 */
#include "app/detail/OverlayPaint.h"

#include "app/ui/Brand.h"

#include <QPainter>
#include <QPainterPath>

namespace paneprobe::OverlayPaint {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor white(double alpha) {
    return withAlpha(Qt::white, alpha);
}

void panelBackground(QPainter& painter, const QRectF& rect, double radius, double fillAlpha,
                     double borderAlpha) {
    QPainterPath background;
    background.addRoundedRect(rect, radius, radius);
    painter.fillPath(background, withAlpha(Brand::ink(), fillAlpha));
    // Inside the rectangle: half a point in from its edge.
    QPainterPath border;
    // A 1-point pen centred half a point in keeps the whole stroke inside rect, and the radius
    // shrinks by the same half point so the border follows the fill's curve.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(withAlpha(Brand::violet(), borderAlpha), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace paneprobe::OverlayPaint
