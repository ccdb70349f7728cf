/*
 * Hands a window, its name (converted from a UTF-8 string) and its icon to the shared highlight
 * flasher for the given number of seconds.
 */
#include "app/browsers/WindowFlash.h"

#include "app/inspection/HighlightFlasher.h"

namespace paneprobe {

void flashWindow(const WindowInfo& window, const std::string& name, const QIcon& icon, const AppSettings& settings,
                 double seconds)
{
    HighlightFlasher::shared().flash(window, QString::fromStdString(name), icon, settings, seconds);
}

} // namespace paneprobe
