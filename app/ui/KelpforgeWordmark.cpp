/*
 * Draws the wordmark as two runs on one baseline, the word in the window text colour and then the
 * dot in the brand colour, both in one font built from the widget's own font; the size hint and
 * the painting build the same font, so the measured width matches what is drawn.
 */
#include "app/ui/KelpforgeWordmark.h"

#include "app/ui/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace paneprobe {

namespace {

const QString word = QStringLiteral("kelpforge");
const QString dot = QStringLiteral(".");

} // namespace

KelpforgeWordmark::KelpforgeWordmark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setAccessibleName(QStringLiteral("Kelpforge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KelpforgeWordmark::wordmarkFont() const {
    QFont font = this->font();
    // Sizes are in points of the interface, which are Qt's device-independent pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size_))));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking());
    return font;
}

QSize KelpforgeWordmark::sizeHint() const {
    const QFontMetricsF metrics(wordmarkFont());
    return QSizeF(metrics.horizontalAdvance(word + dot), metrics.height()).toSize() + QSize(1, 0);
}

void KelpforgeWordmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = wordmarkFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Centres the line box vertically: a 30-pixel widget with a 20-pixel line and a 16-pixel
    // ascent puts the baseline at 5 + 16 = 21.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(0, baseline), word);
    painter.setPen(Brand::wordmarkDot(palette()));
    painter.drawText(QPointF(metrics.horizontalAdvance(word), baseline), dot);
}

} // namespace paneprobe
