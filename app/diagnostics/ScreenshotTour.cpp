#include "app/diagnostics/ScreenshotTour.h"

#include "app/diagnostics/UnavailableMode.h"

namespace paneprobe {

void ScreenshotTour::applicationDidFinishLaunching()
{
    endUnavailableMode("The screenshot tour is not part of this build of Paneprobe.");
}

} // namespace paneprobe
