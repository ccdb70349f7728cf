#pragma once

class QWidget;

namespace paneprobe {

// How screen readers and other assistive technologies see a widget.
namespace ScreenReader {

// One element: its accessible name and description stand for it, and its
// child widgets are not reached through it.
void combineChildren(QWidget* widget);
// Decoration: left out, children included.
void hide(QWidget* widget);

} // namespace ScreenReader

} // namespace paneprobe
