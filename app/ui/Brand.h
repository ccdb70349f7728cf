#pragma once

#include "core/AppSettings.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace paneprobe {

// The colour palette. Colours that depend on the appearance take the palette
// they are drawn with; the application palette when none is given.
namespace Brand {

QColor violet();   // 124, 107, 255
QColor violetHi(); // 163, 151, 255
QColor ink();      // 15, 16, 32

// A palette counts as dark when its window colour is darker than mid grey.
bool isDark(const QPalette& palette);

// Dark: violetHi; light or unknown: 91, 72, 240.
QColor accent(const QPalette& palette);
QColor accent();
// Dark: violetHi; light: violet.
QColor wordmarkDot(const QPalette& palette);
QColor wordmarkDot();

// The outline colour a setting names. The accent follows the desktop's
// highlight colour, resolved when called.
QColor highlight(HighlightColor color);

// The product's tagline, as the About page and the landing page show it.
QString productTagline();

} // namespace Brand
} // namespace paneprobe
