#pragma once

#include "core/WindowInfo.h"

#include <vector>

namespace paneprobe {

// Snapshots of the window server's window list as window records, without
// this process's own windows. Main thread only; every call reads afresh.
namespace WindowEnumerationService {

enum class Scope {
    onScreen, // only windows reported on screen
    all,      // every window reported
};

// Front to back, stack indices 0, 1, 2, … counted without this process's
// windows, so that opening or closing one of them changes no record.
std::vector<WindowInfo> windows(Scope scope, bool includeDesktop);

} // namespace WindowEnumerationService

} // namespace paneprobe
