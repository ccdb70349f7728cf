#pragma once

class QWidget;

namespace paneprobe {

// How assistive technologies see a widget.
namespace Accessibility {

// One element: its accessible name and description stand for it, and its
// child widgets are not reached through it.
void combineChildren(QWidget* widget);
// Decoration: left out, children included.
void hide(QWidget* widget);

} // namespace Accessibility

} // namespace paneprobe
