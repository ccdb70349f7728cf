#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace paneprobe {

// Text roles of the interface, sized relative to the application font
// (which plays the body role).
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

namespace TextStyles {

QFont font(TextStyle style, QFont::Weight weight);
QFont font(TextStyle style);
// Secondary text: the palette's text colour, faded.
QColor secondary(const QPalette& palette);

} // namespace TextStyles

} // namespace paneprobe
