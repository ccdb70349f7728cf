#pragma once

#include <functional>

namespace paneprobe {

// Whether a tray host runs that can show the tray icon, as Qt finds it for
// this desktop (an XEmbed system tray or a StatusNotifier host).
namespace TrayAvailability {

bool isAvailable();
// Tests stand in for the desktop; an empty function gives back Qt's answer.
void setProbe(std::function<bool()> probe);

} // namespace TrayAvailability

} // namespace paneprobe
