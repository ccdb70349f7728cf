#include "app/diagnostics/SelfTest.h"

#include "app/diagnostics/UnavailableMode.h"

namespace paneprobe {

void SelfTest::applicationDidFinishLaunching()
{
    endUnavailableMode("The self-test is not part of this build of Paneprobe.");
}

} // namespace paneprobe
