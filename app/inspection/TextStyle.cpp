/*
 * Derives each text role's font from the application font, scaling by points / 13 so the 13-point
 * body role equals the application size. With an 11-point application font, callout (12) comes out
 * at 11 × 12 / 13 ≈ 10.15 points.
 */
#include "app/inspection/TextStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace paneprobe::TextStyle {

QFont sized(double points, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // A font sized in pixels reports a non-positive point size, so 10 points stands in as the
    // base.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(base * points / 13.0);
    font.setWeight(weight);
    return font;
}

QFont body() { return sized(13); }
QFont headline() { return sized(13, QFont::DemiBold); }
QFont callout() { return sized(12); }
QFont caption() { return sized(10); }
QFont caption2() {
    QFont font = sized(10);
    font.setLetterSpacing(QFont::PercentageSpacing, 102);
    return font;
}
QFont title3() { return sized(15); }
QFont largeTitle() { return sized(26); }

// Takes the system fixed-pitch family but keeps the given font's size and weight.
QFont monospaced(const QFont& font) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

} // namespace paneprobe::TextStyle
