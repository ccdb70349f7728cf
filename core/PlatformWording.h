#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paneprobe {

// Every text that names a platform or something only it has, one table per
// platform. "%1", "%2" mark the values a caller fills in (fill()). Key
// sequences are filled in by the caller: the original platform's tables
// carry its glyphs; elsewhere the caller shows the shortcut's own text.
struct PlatformWording {
    // Key sequences of the menu commands named in texts.
    struct Keys {
        std::string inspect;
        std::string refresh;
        std::string quit;
        std::string fullScreen;
    };
    Keys keys;
    // The glyphs of the modifier keys, in the order they are written, where
    // the platform writes shortcuts with glyphs; stored shortcuts use them.
    struct ModifierGlyphs {
        std::string control;
        std::string option;
        std::string shift;
        std::string command;
    };
    std::optional<ModifierGlyphs> modifierGlyphs;

    // Window facts.
    std::string windowsReported;    // %1 shown, %2 total
    std::string otherWindowsFilter; // the not-on-screen filter's label
    std::string hiddenWindowsNote;  // below the window list
    std::string hiddenWindowsHelp;  // its help text
    std::string panelLayer;         // the window level of docks and panels
    std::string sizeWithUnit;       // %1 size text
    std::string positionNote;       // detail note of the position
    std::string onScreenNote;       // detail note of "On screen"
    std::string untitledNote;       // detail note of a missing title without title access
    std::string titleColumnHelp;    // help of the window list's title column
    std::string sizeColumnHelp;     // help of the window list's size column
    std::string windowIdColumnHelp; // help of the window list's ID column
    std::string windowServerNote;   // detail note of what the window server keeps to itself

    // Insights and ranking.
    std::string noTitleInsight; // a missing title without title access
    std::string smallInsight;   // %1 size text
    std::string backgroundInsight;
    std::string offScreenInsight;
    std::string systemOwnerReason;

    // Processes and applications.
    std::string coreProcess;       // %1 name
    std::string ownProcess;        // %1 quit key
    std::string criticalComponent; // %1 name
    std::string systemPart;        // %1 name
    std::string systemComponentLabel;
    std::string translationLabel; // the detail row of translated code
    std::string inferredArchNote; // how an unreported architecture is inferred
    std::string regularPolicy;
    std::string accessoryPolicy;
    std::string notInBundle;       // a bundle lacks a version or build
    std::string notInDesktopEntry; // a desktop entry lacks them
    std::string noBundleVersion;   // no bundle or desktop entry to read them from
    std::string noBundlePath;      // the application path of a program without one
    std::string notAnApplication;  // the identifier of a process without an application record
    std::string bundleIdentifierLabel;
    std::string noBundleIdentifier;
    std::string copyBundleIdentifier;
    std::string translatedYes;                     // the translation row of translated code
    std::optional<std::string> platformBinaryTeam; // the team note of a platform binary
    std::string restartNeedsBundle;                // help of a disabled Restart
    std::string noBundleToRelaunch;
    std::string loginItemUnavailable;
    std::string loginItemApproval;
    std::string openLoginItems;

    // The operating system: %1 its version (macOS) or name and kernel.
    std::string systemVersion;
    std::string reportSystemKey; // the JSON key of the system version

    // Files.
    std::string revealInFileViewer;
    std::string revealHelp;
    std::string revealExecutable;

    // Presence: taskbar and tray.
    std::string presentationFooter; // %1 quit key
    std::string quietStartFooter;
    std::string windowStartFooter;
    std::string showTrayIcon;
    std::string hideTaskbarEntry;
    std::string hideTaskbarEntryHelp;
    std::string taskbarStaysNote;
    // Where closing the last window leaves nothing on screen that reaches a
    // running Paneprobe without its tray icon; absent where the Dock icon
    // stays.
    std::optional<std::string> unseenWhileRunningNote;

    // Inspection.
    std::string inspectHelp;      // %1 inspect key
    std::string inspectAgainHelp; // %1 inspect key
    std::string privacyNote;
    std::string localDiagnosticsHelp;
    std::string refreshHelp; // %1 refresh key
    std::string systemWindowsToggle;
    std::string shortcutConflict;
    std::string shortcutHelp;
    std::string thicknessValue; // %1 whole thickness
    std::string areaReason;     // %1 whole area
    // Shown where the session lets only some windows be inspected.
    std::optional<std::string> sessionNote;

    // Browsers.
    std::string windowSearchPrompt;
    std::string processSearchPrompt;

    // Closing a single window.
    std::string closeNeedsPermission;
    std::string closeWindowsUnreadable; // %1 error number
    std::string closeNoWindows;
    std::string closeNoMatch;
    std::string closeAmbiguous; // %1 number of matches
    std::string closeRefused;   // %1 error number
    // The self-test's skip lines of its close check: no means of closing,
    // and %1 the reason no window of the owner was found.
    std::string closeCheckUnavailable;
    std::string closeCheckNoWindows;

    // The menu bar: menu titles ("&" marks a mnemonic) and the items only
    // some platforms have.
    struct Menus {
        std::string application;
        std::string file;
        std::string edit;
        std::string view;
        std::string window;
        std::string help;
        // The Window menu's item that toggles the window's largest size.
        std::string zoom;
        std::optional<std::string> services;
        std::optional<std::string> hideOthers;
        std::optional<std::string> showAll;
    };
    Menus menus;
    std::string settingsWindowTitle;

    // Permissions.
    std::string permissionsIntro;
    std::string inputMonitoringNote;
    std::string screenRecordingDescription;
    std::string accessibilityDescription;
    std::string screenRecordingName;
    std::string accessibilityName;
    // Absent where the platform has nothing to say: no loss, no settings to
    // open, nothing to revoke, no state to ask.
    std::optional<std::string> screenRecordingWithout;
    std::optional<std::string> accessibilityWithout;
    std::optional<std::string> openPermissionSettings;
    std::optional<std::string> revokePermission; // %1 permission name
    std::optional<std::string> permissionStatus; // shown instead of the granted state

    // The tables as the original platform has them.
    static const PlatformWording& macOS();
    // A Linux desktop on X11.
    static const PlatformWording& linuxDesktop();

    // Every text of the table by name, absent where the table leaves it out.
    std::vector<std::pair<std::string_view, std::optional<std::string_view>>> texts() const;
};

// `pattern` with "%1", "%2" … replaced by `values` in order, in one pass: a
// value that holds a marker stays as it is.
std::string fill(std::string_view pattern, std::span<const std::string_view> values);
inline std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return fill(pattern, std::span<const std::string_view>(values.begin(), values.size()));
}

} // namespace paneprobe
