/*
 * Draws a busy indicator: a faint full circle with a 100-degree arc over it. A timer advances the
 * arc 30 degrees every 60 ms and runs only while the widget is shown.
 */
#include "app/ui/ActivitySpinner.h"

#include <QPainter>
#include <QPainterPath>

namespace paneprobe {

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Loading"));
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make a full turn, so the arc returns to its start every 720
        // ms. The modulo keeps angle_ within 0..330.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

QSize ActivitySpinner::sizeHint() const {
    return {diameter_, diameter_};
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is a seventh of the diameter but at least 1.5 wide; a diameter of 16 gives about
    // 2.29. The box is inset by half the pen so the stroke stays inside the widget.
    const qreal width = std::max(1.5, diameter_ / 7.0);
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, width));
    painter.drawEllipse(box);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.6);
    // Round caps soften the arc's ends. The start angle below is negated so that a growing angle_
    // moves the arc clockwise.
    painter.setPen(QPen(arc, width, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace paneprobe
