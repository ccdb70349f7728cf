#include "core/LifecyclePolicy.h"

namespace paneprobe {

LifecyclePolicy::LifecyclePolicy(const AppSettings& settings, bool trayAvailable,
                                 const PlatformWording& wording)
    : showsDockIcon(!(settings.hideDockIconInMenuBarMode && settings.showMenuBarIcon && trayAvailable)),
      showsMenuBarIcon(settings.showMenuBarIcon),
      terminatesAfterLastWindowClosed(!settings.keepRunningAfterLastWindowClosed),
      trayAvailable(trayAvailable) {
    // Hiding the Dock icon alone would leave the application unreachable.
    if (settings.hideDockIconInMenuBarMode && !settings.showMenuBarIcon) {
        notes.push_back(wording.taskbarStaysNote);
    }
    // Kept running with no tray icon shown, and the taskbar entry goes with
    // the window: nothing on screen is left to reach the application.
    if (settings.keepRunningAfterLastWindowClosed && !(showsMenuBarIcon && trayAvailable) &&
        wording.unseenWhileRunningNote) {
        notes.push_back(*wording.unseenWhileRunningNote);
    }
}

bool LifecyclePolicy::opensWindowAtLaunch(bool launchedAtLogin) const {
    return !(launchedAtLogin && showsMenuBarIcon && trayAvailable);
}

bool LifecyclePolicy::isReachable() const {
    return showsDockIcon || (showsMenuBarIcon && trayAvailable);
}

namespace MenuBarItemName {

std::string positionKey(std::string_view name) {
    return "NSStatusItem Preferred Position " + std::string(name);
}

std::string visibilityKey(std::string_view name) {
    return "NSStatusItem Visible " + std::string(name);
}

void migrateLegacyPosition(UserDefaults& defaults) {
    std::string currentKey = positionKey(current);
    std::string legacyKey = positionKey(legacy);
    if (!defaults.object(currentKey)) {
        if (auto position = defaults.object(legacyKey))
            defaults.setObject(currentKey, std::move(*position));
    }
    defaults.removeObject(legacyKey);
    defaults.removeObject(visibilityKey(legacy));
}

} // namespace MenuBarItemName

} // namespace paneprobe
