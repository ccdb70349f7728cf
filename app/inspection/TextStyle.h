#pragma once

#include <QFont>

namespace paneprobe {

// Fonts of the text roles, sized relative to the application font (which
// stands for the 13-point body text) so that they follow the desktop's
// font settings.
namespace TextStyle {

QFont body();
QFont headline();  // body size, semibold
QFont callout();   // 12 of 13
QFont caption();   // 10 of 13
QFont caption2();  // 10 of 13, a little looser
QFont title3();    // 15 of 13
QFont largeTitle(); // 26 of 13
// The system font at `points` of 13 body points, with a weight.
QFont sized(double points, QFont::Weight weight = QFont::Normal);
// Fixed-pitch variant of a font of the same size.
QFont monospaced(const QFont& font);

} // namespace TextStyle
} // namespace paneprobe
