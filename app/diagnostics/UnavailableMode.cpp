/*
 * Prints the sentence and its newline, flushes standard output, and ends the process with status
 * 1.
 */
#include "app/diagnostics/UnavailableMode.h"

#include <cstdio>
#include <cstdlib>

namespace paneprobe {

void endUnavailableMode(const char* sentence)
{
    std::puts(sentence);
    std::fflush(stdout);
    std::exit(1);
}

} // namespace paneprobe
