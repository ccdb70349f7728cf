/*
 * Derives every text font from the application font by scaling its point size by the style's size
 * over 13, the body size, and derives the secondary and tertiary colours by fading the palette's
 * window text.
 */
#include "app/ui/TextStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace paneprobe::TextStyles {

namespace {

// Sizes relative to a body of 13.
double relativeSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    }
    return 13;
}

} // namespace

QFont font(TextStyle style, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // A font sized in pixels reports a point size of -1, so 10 points is assumed then.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // Never below 7 points, which Linux fonts render poorly.
    font.setPointSizeF(std::max(7.0, base * relativeSize(style) / 13.0));
    font.setWeight(weight);
    return font;
}

QFont font(TextStyle style) {
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont monospaced(TextStyle style) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Only size and weight are taken over; the family stays the system's fixed-width one.
    fixed.setPointSizeF(font(style).pointSizeF());
    fixed.setWeight(font(style).weight());
    return fixed;
}

QColor secondary(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

QColor tertiary(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.38);
    return color;
}

void apply(QWidget* widget, const QFont& font, const QColor& color) {
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // Text is set too, so widgets that draw with the Text role, such as edit fields, take the
    // colour as well.
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace paneprobe::TextStyles
