#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace paneprobe {

// Drawing shared by the overlay views, which always use the dark scheme.
namespace OverlayPaint {

QColor withAlpha(QColor color, double alpha);
QColor white(double alpha);
// A rounded rectangle filled with the ink colour at `fillAlpha`, with a
// 1-point border of violet at `borderAlpha` inside it.
void panelBackground(QPainter& painter, const QRectF& rect, double radius, double fillAlpha,
                     double borderAlpha);

} // namespace OverlayPaint
} // namespace paneprobe
