#pragma once

#include <QIcon>

namespace paneprobe {

// Paneprobe's own icon, drawn as SVG in the resources and installed under
// the same name into the icon theme.
namespace ProgramIcon {

// The icon, drawn at whatever size is asked; its listed sizes are the ones
// handed to the window manager (_NET_WM_ICON).
QIcon icon();

// Makes it the icon of every window of the application.
void install();

} // namespace ProgramIcon

} // namespace paneprobe
