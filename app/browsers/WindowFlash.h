#pragma once

#include "core/AppSettings.h"
#include "core/WindowInfo.h"

#include <QIcon>

#include <string>

namespace paneprobe {

// Outlines the window on screen for a while, in the settings' colour and
// thickness, through the shared flasher.
void flashWindow(const WindowInfo& window, const std::string& name, const QIcon& icon, const AppSettings& settings,
                 double seconds);

} // namespace paneprobe
