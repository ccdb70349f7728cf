#pragma once

namespace paneprobe {

// Ends a launch mode that this build does not have: says so on standard
// output and exits with a failure status.
[[noreturn]] void endUnavailableMode(const char* sentence);

} // namespace paneprobe
