/*
 * Paints a capsule-shaped badge: a faint fill and a thin border in the tint, then an optional
 * symbol and the text in the full tint. sizeHint and paintEvent use the same padding, spacing and
 * symbol side, so the painted content fits the size the badge asks for. A font change makes the
 * layout ask for that size again.
 */
#include "app/ui/Badge.h"

#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace paneprobe {

Badge::Badge(QString text, std::optional<QString> systemImage, QColor tint, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), systemImage_(std::move(systemImage)), tint_(tint) {
    // The fixed size policy, together with a minimumSizeHint equal to sizeHint, keeps layouts from
    // stretching or squeezing the badge. The text doubles as the accessible name.
    setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

int Badge::symbolSize() const {
    // The symbol's side is the font's ascent, so the symbol is as tall as the text above the
    // baseline.
    return QFontMetrics(font()).ascent();
}

// Example: text 40 px wide and a symbol with ascent 9 give 40 + 9 + 3 + 12 = 64 px of width. The
// height is the font height plus 4.
QSize Badge::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text_);
    if (systemImage_)
        width += symbolSize() + spacing;
    return {width + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The capsule, and its border stroked inside the edge.
    const QRectF bounds = QRectF(rect());
    const qreal radius = bounds.height() / 2;
    QColor fill = tint_;
    // Alphas scale with the tint's own alpha: a half-transparent tint gives a fill alpha of 0.06
    // and a border alpha of 0.125.
    fill.setAlphaF(tint_.alphaF() * 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
    QColor border = tint_;
    border.setAlphaF(tint_.alphaF() * 0.25);
    const qreal line = 0.5;
    // Insetting by half the 0.5 line width keeps the whole stroke inside the widget's rectangle.
    const QRectF inner = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(border, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);

    qreal x = horizontalPadding;
    if (systemImage_) {
        const int side = symbolSize();
        const QPixmap symbol = Symbols::pixmap(*systemImage_, side, tint_, devicePixelRatioF());
        // The symbol is centred vertically, and x then moves past it plus the spacing so the text
        // follows it.
        painter.drawPixmap(QPointF(x, (bounds.height() - side) / 2), symbol);
        x += side + spacing;
    }
    painter.setPen(tint_);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
}

void Badge::changeEvent(QEvent* event) {
    // A new font changes sizeHint, so the layout is told to query the geometry again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace paneprobe
