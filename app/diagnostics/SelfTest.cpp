#include "app/diagnostics/SelfTest.h"

#include <cstdio>
#include <cstdlib>

namespace paneprobe {

void SelfTest::applicationDidFinishLaunching()
{
    std::fputs("The self-test is not part of this build of Paneprobe.\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}

} // namespace paneprobe
