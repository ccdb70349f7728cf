/*
 * Turns a launch choice into the delegate that runs the process: a SelfTest or ScreenshotTour
 * built from the choice's paths, and an AppController for any other choice.
 */
#include "app/diagnostics/LaunchDelegate.h"

#include "app/diagnostics/ScreenshotTour.h"
#include "app/diagnostics/SelfTest.h"
#include "app/shell/AppController.h"

namespace paneprobe::LaunchMode {

std::unique_ptr<ApplicationDelegate> makeDelegate(const Choice& choice) {
    if (const auto* selfTest = std::get_if<SelfTest>(&choice))
        return std::make_unique<paneprobe::SelfTest>(selfTest->fixturePath);
    if (const auto* tour = std::get_if<Tour>(&choice))
        return std::make_unique<ScreenshotTour>(tour->fixturePath, tour->outputPath);
    return std::make_unique<AppController>();
}

} // namespace paneprobe::LaunchMode
