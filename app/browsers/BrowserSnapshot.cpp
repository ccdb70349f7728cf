/*
 * Builds the browsers' snapshot from sources that can be swapped. live() binds the window server,
 * the display service and the shared owner directory. read() calls them in a fixed order, so the
 * owners and the rows come from the same window list.
 */
#include "app/browsers/BrowserSnapshot.h"

#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/WindowEnumerationService.h"

namespace paneprobe {

BrowserSources BrowserSources::live() {
    return {
        [] { return WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true); },
        [] { return DisplayService::displays(); },
        [](const std::vector<WindowInfo>& windows) { return OwnerDirectory::shared().owners(windows); },
    };
}

BrowserSnapshot BrowserSources::read() const {
    BrowserSnapshot result;
    result.windows = windows();
    result.displays = displays();
    for (const WindowInfo& window : result.windows) {
        if (window.isOnScreen)
            result.snapshot.push_back(window);
    }
    // Owners are looked up for the full list, off-screen windows included, not just the on-screen
    // subset.
    result.owners = owners(result.windows);
    result.rows = WindowRowBuilder::rows(result.windows, result.owners, result.displays);
    return result;
}

} // namespace paneprobe
