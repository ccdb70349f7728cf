/*
 * Returns the brand's fixed colours and picks light or dark variants from the lightness of a
 * palette's window colour. The overloads without a palette read the application palette each time
 * they are called.
 */
#include "app/ui/Brand.h"

#include <QGuiApplication>

namespace paneprobe::Brand {

QColor violet() {
    return QColor(124, 107, 255);
}
QColor violetHi() {
    return QColor(163, 151, 255);
}
QColor ink() {
    return QColor(15, 16, 32);
}

bool isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255: 127 or below counts as dark, so a window colour with lightness
    // 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor accent(const QPalette& palette) {
    return isDark(palette) ? violetHi() : QColor(91, 72, 240);
}
QColor accent() {
    return accent(QGuiApplication::palette());
}

QColor wordmarkDot(const QPalette& palette) {
    return isDark(palette) ? violetHi() : violet();
}
QColor wordmarkDot() {
    return wordmarkDot(QGuiApplication::palette());
}

// Each enumerator returns its own colour. The return after the switch catches any value outside
// the enumerators and falls back to violet.
QColor highlight(HighlightColor color) {
    // The named colours are the desktop's standard red, orange, green and blue.
    switch (color) {
    case HighlightColor::kelpforge:
        return violet();
    case HighlightColor::systemAccent:
        // Read at each call, so a change to the desktop's palette shows from the next call on.
        return QGuiApplication::palette().color(QPalette::Highlight);
    case HighlightColor::red:
        return QColor(255, 59, 48);
    case HighlightColor::orange:
        return QColor(255, 149, 0);
    case HighlightColor::green:
        return QColor(52, 199, 89);
    case HighlightColor::blue:
        return QColor(0, 122, 255);
    }
    return violet();
}

QString productTagline() {
    return QStringLiteral("Which window is that, and whose is it?");
}

} // namespace paneprobe::Brand
