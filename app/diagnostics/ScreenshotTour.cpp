#include "app/diagnostics/ScreenshotTour.h"

#include <cstdio>
#include <cstdlib>

namespace paneprobe {

void ScreenshotTour::applicationDidFinishLaunching()
{
    std::fputs("The screenshot tour is not part of this build of Paneprobe.\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}

} // namespace paneprobe
