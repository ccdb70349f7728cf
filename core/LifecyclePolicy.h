#pragma once

#include "core/PlatformWording.h"

#include "core/AppSettings.h"
#include "core/UserDefaults.h"

#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// How the application presents itself: Dock icon, menu bar icon, quitting.
struct LifecyclePolicy {
    bool showsDockIcon = true;
    bool showsMenuBarIcon = false;
    bool terminatesAfterLastWindowClosed = true;
    std::vector<std::string> notes;
    // A tray host runs that shows the tray icon.
    bool trayAvailable = true;

    LifecyclePolicy() = default;
    explicit LifecyclePolicy(const AppSettings& settings,
                             const PlatformWording& wording = PlatformWording::linuxDesktop())
        : LifecyclePolicy(settings, true, wording) {}
    // Without a tray host the tray icon reaches nobody: the taskbar entry
    // stays and every launch opens the window.
    LifecyclePolicy(const AppSettings& settings, bool trayAvailable,
                    const PlatformWording& wording = PlatformWording::linuxDesktop());

    // A login launch with the menu bar icon shown stays in the menu bar.
    bool opensWindowAtLaunch(bool launchedAtLogin) const;
    bool isReachable() const;

    bool operator==(const LifecyclePolicy&) const = default;
};

// Autosave names of the status bar item.
namespace MenuBarItemName {

inline constexpr std::string_view current = "com.kelpforge.Paneprobe.menubar";
// The name used by earlier versions.
inline constexpr std::string_view legacy = "com.kelpforge.Paneprobe.statusItem";

// The keys under which the status bar keeps an item's position and visibility.
std::string positionKey(std::string_view name);
std::string visibilityKey(std::string_view name);

// Moves a legacy position to the current name unless one exists there, then
// drops the legacy keys. Running it again changes nothing.
void migrateLegacyPosition(UserDefaults& defaults);

} // namespace MenuBarItemName

} // namespace paneprobe
