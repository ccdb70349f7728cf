#pragma once

#include <QImage>

class QWidget;

namespace paneprobe {

// A top-level window as the desktop shows it: inside the window manager's
// frame with its title bar when it has one, else the window alone. The
// window's contents are its own rendering, so other windows over it never
// show. Null when the window cannot be drawn.
QImage windowImage(QWidget* window);

} // namespace paneprobe
