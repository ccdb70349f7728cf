#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace paneprobe {

// Text roles of the interface, sized relative to the application font
// (which plays the body role).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

namespace TextStyles {

QFont font(TextStyle style, QFont::Weight weight);
QFont font(TextStyle style);
// The fixed-width font at the style's size.
QFont monospaced(TextStyle style);
// Secondary text: the palette's text colour, faded.
QColor secondary(const QPalette& palette);
// Tertiary text: fainter still.
QColor tertiary(const QPalette& palette);
// Sets a widget's font and its text colour.
void apply(QWidget* widget, const QFont& font, const QColor& color);

} // namespace TextStyles

} // namespace paneprobe
