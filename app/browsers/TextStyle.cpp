/*
 * Derives role fonts and text colours from the application font and a palette: a role's size is
 * the application point size times its ratio to 13, and apply puts a font and colour on a widget.
 */
#include "app/browsers/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

namespace paneprobe::TextStyle {
namespace {

qreal scale(Role role)
{
    // With a 10-point application font, caption comes out at 10 × 10/13 ≈ 7.7 points.
    switch (role) {
    case Role::body:
    case Role::headline: return 1.0;
    case Role::callout: return 12.0 / 13.0;
    case Role::caption: return 10.0 / 13.0;
    case Role::title: return 22.0 / 13.0;
    case Role::largeTitle: return 26.0 / 13.0;
    }
    return 1.0;
}

QFont sized(QFont font, Role role)
{
    // A font sized in pixels reports a point size of -1, so 10 points is the base then.
    const qreal base = QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10.0;
    font.setPointSizeF(base * scale(role));
    if (role == Role::headline)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QFont font(Role role) { return sized(QApplication::font(), role); }

QFont monospaced(Role role) { return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), role); }

QColor secondary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.62);
    return color;
}

QColor tertiary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.38);
    return color;
}

void apply(QWidget* widget, const QFont& font) { widget->setFont(font); }

void apply(QWidget* widget, const QFont& font, const QColor& color)
{
    widget->setFont(font);
    QPalette palette = widget->palette();
    // Both roles are set so widgets painting with WindowText and those painting with Text take the
    // colour.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace paneprobe::TextStyle
