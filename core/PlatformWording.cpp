/*
 * Supplies two platform wordings, one for macOS and one for an X11 Linux desktop, each built once
 * as a constant singleton. It also lists every text of a wording under a fixed key and fills
 * numbered placeholders in pattern texts. Callers take one wording and read its fields directly,
 * or pass pattern fields such as smallInsight or windowsReported to fill along with the values to
 * insert. An optional field holds std::nullopt where a platform has no such text, and texts()
 * reports such a field as an absent entry rather than leaving it out.
 */
#include "core/PlatformWording.h"

namespace paneprobe {

// Returns the same object on every call, so a caller may keep the reference; it stays valid until
// the program exits.
const PlatformWording& PlatformWording::macOS() {
    // A function-local static is built on the first call only, and C++11 and later make that
    // initialization thread-safe. Designated initializers must name fields in their declaration
    // order, so a new field goes in the same relative place as in PlatformWording's declaration.
    // Here unseenWhileRunningNote is absent, so LifecyclePolicy adds no note when the app keeps
    // running without a shown tray icon. permissionStatus is the only absent permission text, and
    // modifierGlyphs and all ten menu titles are present.
    static const PlatformWording wording{
        .keys = {"⇧⌘I", "⌘R", "⌘Q", "⌃⌘F"},
        .modifierGlyphs = ModifierGlyphs{"⌃", "⌥", "⇧", "⌘"},

        .windowsReported = "%1 of %2 windows reported by macOS",
        .otherWindowsFilter = "Other windows reported by macOS",
        .hiddenWindowsNote = "Not every hidden window or Space is reported by macOS.",
        .hiddenWindowsHelp =
            "macOS reports windows of the current Spaces and many off-screen windows, but not necessarily "
            "every "
            "minimised window, every window in other Spaces, or windows of other users. \u201COn "
            "screen\u201D "
            "means not minimised or hidden \u2013 the window may still be covered or fully transparent.",
        .panelLayer = "Dock",
        .sizeWithUnit = "%1 points",
        .positionNote = "Global coordinates, points, origin top-left of the main display",
        .onScreenNote = "As reported by macOS; occluded windows still count as on screen",
        .untitledNote = "macOS reports other apps' titles only with Screen Recording permission",
        .titleColumnHelp = "Reported title; empty without Screen Recording permission",
        .sizeColumnHelp = "Width × height in points",
        .windowIdColumnHelp = "Quartz window number",
        .windowServerNote = "Not reported by Quartz Window Services",

        .noTitleInsight = "This window has no available title. This may be intentional or related to macOS "
                          "privacy permissions (Screen Recording).",
        .smallInsight = "This window is unusually small (%1 points).",
        .backgroundInsight = "This window belongs to a background application (one without a Dock icon).",
        .offScreenInsight =
            "macOS reports this window as not on screen (minimised, hidden, in another Space, or not drawn).",
        .systemOwnerReason = "Owned by a macOS system component",

        .coreProcess = "%1 is a core macOS process.",
        .ownProcess = "This is Paneprobe itself. Use Quit Paneprobe (%1).",
        .criticalComponent =
            "%1 is a critical macOS component. Quitting it could log you out or make your Mac unresponsive.",
        .systemPart = "%1 is part of macOS. Paneprobe does not quit system components.",
        .systemComponentLabel = "macOS component",
        .translationLabel = "Rosetta translation",
        .inferredArchNote = "From the host CPU and the Rosetta translation flag",
        .regularPolicy = "Regular (Dock app)",
        .accessoryPolicy = "Accessory (no Dock icon)",
        .notInBundle = "Not in the bundle's Info.plist",
        .notInDesktopEntry = "Not in the bundle's Info.plist",
        .noBundleVersion = "Not in the bundle's Info.plist",
        .noBundlePath = "Not part of an application bundle",
        .notAnApplication = "Not an application bundle",
        .bundleIdentifierLabel = "Bundle identifier",
        .noBundleIdentifier = "No bundle identifier",
        .copyBundleIdentifier = "Copy Bundle Identifier",
        .translatedYes = "Yes (Intel code translated)",
        .platformBinaryTeam = "Apple platform binary (no team)",
        .restartNeedsBundle = "Restart needs an application bundle.",
        .noBundleToRelaunch = "No application bundle to relaunch.",
        .loginItemUnavailable = "macOS could not register this copy of Paneprobe. Move it to the "
                                "Applications folder and try again.",
        .loginItemApproval = "Waiting for approval in System Settings \u203a General \u203a Login Items.",
        .openLoginItems = "Open Login Items Settings",

        .systemVersion = "macOS %1",
        .reportSystemKey = "macOS",

        .revealInFileViewer = "Reveal in Finder",
        .revealHelp = "Show the application (or its executable) in Finder.",
        .revealExecutable = "Reveal Executable in Finder",

        .presentationFooter =
            "By default Paneprobe is a regular app: it appears in the Dock while open and quits "
            "when you close its window. %1 always quits completely.",
        .quietStartFooter = "At login Paneprobe starts quietly in the menu bar.",
        .windowStartFooter =
            "At login Paneprobe opens its window. Turn on the menu bar icon to start quietly instead.",
        .showTrayIcon = "Show icon in menu bar",
        .hideTaskbarEntry = "Hide Dock icon while the menu bar icon is shown",
        .hideTaskbarEntryHelp = "Available only with the menu bar icon, so Paneprobe always stays reachable.",
        .taskbarStaysNote = "The Dock icon stays visible while the menu bar icon is off.",
        .unseenWhileRunningNote = std::nullopt,

        .inspectHelp = "Hide Paneprobe and inspect the window under the pointer (%1). Esc cancels; nothing "
                       "underneath is clicked.",
        .inspectAgainHelp = "Inspect another window (%1)",
        .privacyNote = "No permission is needed to find a window’s owner. Other apps’ window titles need the "
                       "optional Screen Recording permission.",
        .localDiagnosticsHelp =
            "Paneprobe reads window and process information on this Mac. Nothing is sent anywhere.",
        .refreshHelp = "Refresh the window list (%1)",
        .systemWindowsToggle = "System windows (menu bar, Dock, Control Center\u2026)",
        .shortcutConflict = "This shortcut is used by another app or by macOS. Choose another one.",
        .shortcutHelp =
            "Works while Paneprobe is open, without Accessibility or Input Monitoring permission. Press "
            "it again during an inspection to cancel.",
        .thicknessValue = "%1 pt",
        .areaReason = "Area %1 pt\u00B2",
        .sessionNote = std::nullopt,

        .windowSearchPrompt = "App, PID, window ID, bundle ID, path, title",
        .processSearchPrompt = "Name, PID, window ID, bundle ID, path, title",

        .closeNeedsPermission = "Closing a single window needs Accessibility permission.",
        .closeWindowsUnreadable = "The app does not expose its windows to Accessibility (AXError %1).",
        .closeNoWindows = "The app does not expose its windows to Accessibility.",
        .closeNoMatch =
            "No Accessibility window of this app matches the selected window's position and size.",
        .closeAmbiguous = "%1 Accessibility windows match this position and size; the match is ambiguous.",
        .closeRefused = "The app refused the close action (AXError %1).",
        .closeCheckUnavailable = "Accessibility permission not granted to this copy of Paneprobe",
        .closeCheckNoWindows = "Accessibility returned no window elements in this environment (%1)",

        .menus = {"Paneprobe", "File", "Edit", "View", "Window", "Help", "Zoom", "Services", "Hide Others",
                  "Show All"},
        .settingsWindowTitle = "Paneprobe Settings",

        .permissionsIntro =
            "Paneprobe finds window owners, PIDs, window IDs, positions, sizes, layers and opacity "
            "with no permission at all. The permissions below are optional.",
        .inputMonitoringNote =
            "Input Monitoring is never needed: inspection uses an invisible layer that receives "
            "the click, and the global shortcut uses the system hot-key service.",

        .screenRecordingDescription = "Lets macOS include other apps' window titles in the window list. "
                                      "Paneprobe never captures screen images.",
        .accessibilityDescription =
            "Lets Paneprobe close a single window through the app's own close button when "
            "the window can be matched with certainty.",
        .screenRecordingName = "Screen Recording",
        .accessibilityName = "Accessibility",
        .screenRecordingWithout =
            "Everything else works: owners, PIDs, window IDs, positions, sizes, layers, "
            "opacity, inspection, browsing and process actions. Titles show as Unavailable.",
        .accessibilityWithout = "Everything else works. Close Window is unavailable; Quit, Force Quit and "
                                "Restart do not need it.",
        .openPermissionSettings = "Open System Settings",
        .revokePermission =
            "To revoke it, turn Paneprobe off in System Settings \u203a Privacy & Security \u203a %1.",
        .permissionStatus = std::nullopt,
    };
    return wording;
}

// linuxDesktop() is the default wording argument of InsightEngine::insights and of both
// LifecyclePolicy constructors that take settings, so code that passes no wording gets these
// texts.
const PlatformWording& PlatformWording::linuxDesktop() {
    // Built once on the first call, like macOS(). modifierGlyphs is absent, so texts() reports all
    // four glyph keys as absent. The three menu titles after Maximize are absent too, and among
    // the permission texts only the names, descriptions and permissionStatus are present.
    // noTitleInsight here is what InsightEngine emits for an untitled window when titlesAvailable
    // is false. unseenWhileRunningNote is present, so LifecyclePolicy adds it whenever the app
    // keeps running without a reachable tray icon. sizeWithUnit, smallInsight, thicknessValue and
    // areaReason each carry a %1 that fill replaces.
    static const PlatformWording wording{
        // Qt's text of the menu shortcuts on this platform.
        .keys = {"Ctrl+Shift+I", "Ctrl+R", "Ctrl+Q", "F11"},
        .modifierGlyphs = std::nullopt,

        .windowsReported = "%1 of %2 windows reported by the X server",
        .otherWindowsFilter = "Other windows reported by the X server",
        .hiddenWindowsNote = "Only windows of this X display are reported.",
        .hiddenWindowsHelp =
            "The X server reports the windows of every workspace on this display, minimised or not, but not "
            "windows of Wayland clients or of other displays. \u201COn screen\u201D means not minimised or "
            "hidden "
            "\u2013 the window may still be covered or fully transparent.",
        .panelLayer = "Panel",
        .sizeWithUnit = "%1 pixels",
        .positionNote = "Global coordinates, pixels, origin top-left of the main display",
        .onScreenNote = "As reported by the X server; occluded windows still count as on screen",
        .untitledNote = "The X server reports no title for this window",
        .titleColumnHelp = "Reported title; empty when the window sets none",
        .sizeColumnHelp = "Width × height in pixels",
        .windowIdColumnHelp = "X window ID",
        .windowServerNote = "Not reported by the X server",

        .noTitleInsight = "This window has no available title. The X server reports none for it.",
        .smallInsight = "This window is unusually small (%1 pixels).",
        .backgroundInsight = "This window belongs to a background application (one without a taskbar entry).",
        .offScreenInsight =
            "The X server reports this window as not on screen (minimised, hidden, in another "
            "workspace, or not drawn).",
        .systemOwnerReason = "Owned by a system component",

        .coreProcess = "%1 is a core system process.",
        .ownProcess = "This is Paneprobe itself. Use Quit Paneprobe (%1).",
        .criticalComponent = "%1 is a critical system component. Quitting it could log you out or make your "
                             "computer unresponsive.",
        .systemPart = "%1 is part of the operating system. Paneprobe does not quit system components.",
        .systemComponentLabel = "System component",
        .translationLabel = "Binary translation",
        .inferredArchNote = "From the host CPU",
        .regularPolicy = "Regular (taskbar app)",
        .accessoryPolicy = "Accessory (no taskbar entry)",
        .notInBundle = "Not in the application bundle",
        .notInDesktopEntry = "Not in the desktop entry",
        .noBundleVersion = "Not reported (no desktop entry)",
        .noBundlePath = "No desktop entry for this program",
        .notAnApplication = "Not a desktop application",
        .bundleIdentifierLabel = "Application ID",
        .noBundleIdentifier = "No application ID",
        .copyBundleIdentifier = "Copy Application ID",
        .translatedYes = "Yes (code of another architecture translated)",
        .platformBinaryTeam = std::nullopt,
        .restartNeedsBundle = "Restart needs a desktop entry for the program.",
        .noBundleToRelaunch = "No desktop entry to relaunch the program from.",
        .loginItemUnavailable = "Paneprobe cannot find its own executable, so it cannot start at login.",
        .loginItemApproval = "Waiting for approval to start at login.",
        .openLoginItems = "Open Autostart Folder",

        .systemVersion = "%1",
        .reportSystemKey = "system",

        .revealInFileViewer = "Show in File Manager",
        .revealHelp = "Show the application (or its executable) in the file manager.",
        .revealExecutable = "Show Executable in File Manager",

        .presentationFooter =
            "By default Paneprobe is a regular app: it appears in the taskbar while open and "
            "quits when you close its window. %1 always quits completely.",
        .quietStartFooter = "At login Paneprobe starts quietly in the system tray.",
        .windowStartFooter =
            "At login Paneprobe opens its window. Turn on the tray icon to start quietly instead.",
        .showTrayIcon = "Show tray icon",
        .hideTaskbarEntry = "Hide taskbar entry while the tray icon is shown",
        .hideTaskbarEntryHelp = "Available only with the tray icon, so Paneprobe always stays reachable.",
        .taskbarStaysNote = "The taskbar entry stays visible while the tray icon is off.",
        .unseenWhileRunningNote =
            "Without a tray icon, Paneprobe keeps running unseen after you close its window. Start "
            "Paneprobe again to bring the window back.",

        .inspectHelp = "Hide Paneprobe and inspect the window under the pointer (%1). Esc cancels; nothing "
                       "underneath is clicked.",
        .inspectAgainHelp = "Inspect another window (%1)",
        .privacyNote = "No permission is needed to find a window’s owner or its title.",
        .localDiagnosticsHelp =
            "Paneprobe reads window and process information on this computer. Nothing is sent anywhere.",
        .refreshHelp = "Refresh the window list (%1)",
        .systemWindowsToggle = "System windows (panels, taskbar, desktop\u2026)",
        .shortcutConflict = "This shortcut is used by another app or by the desktop. Choose another one.",
        .shortcutHelp = "Works while Paneprobe is open, with no permission needed. Press it again during an "
                        "inspection to cancel.",
        .thicknessValue = "%1 px",
        .areaReason = "Area %1 px\u00B2",
        .sessionNote = "In a Wayland session only windows of X11 programs can be inspected.",

        .windowSearchPrompt = "App, PID, window ID, application ID, path, title",
        .processSearchPrompt = "Name, PID, window ID, application ID, path, title",

        // The X server lets every client close windows, so the first never shows.
        .closeNeedsPermission = "Closing a single window is not possible on this display.",
        // The error number is the platform's own and means nothing here.
        .closeWindowsUnreadable = "The windows of this program cannot be listed; it may have just quit.",
        .closeNoWindows = "The window manager manages no window of this program. Menus, tooltips and other "
                          "pop-ups cannot be closed on their own.",
        .closeNoMatch = "No managed window of this program matches the selected window's position and size. "
                        "Menus, tooltips and other pop-ups cannot be closed on their own.",
        .closeAmbiguous = "%1 windows of this program match this position and size; the match is ambiguous.",
        .closeRefused = "The window could not be asked to close; it may have closed already.",
        .closeCheckUnavailable = "Closing a single window is not possible on this display",
        .closeCheckNoWindows = "The window manager manages no window of the fixture in this environment (%1)",

        // Alt opens the menus by their underlined letters; the desktop itself
        // hides and shows other programs.
        .menus = {"&Paneprobe", "&File", "&Edit", "&View", "&Window", "&Help", "Maximize", std::nullopt,
                  std::nullopt, std::nullopt},
        // The window title reads "Settings — Paneprobe": Qt adds the program's name.
        .settingsWindowTitle = "Settings",

        .permissionsIntro =
            "Paneprobe finds window owners, titles, PIDs, window IDs, positions, sizes, layers and "
            "opacity with no permission at all.",
        .inputMonitoringNote = "No keyboard access is needed either: inspection uses an invisible layer that "
                               "receives the click, and the global shortcut is a key grab of the X server.",

        .screenRecordingDescription =
            "X11 gives every client the titles of every window, so titles always show. "
            "Paneprobe never captures screen images.",
        .accessibilityDescription =
            "X11 lets every client close windows through the window manager, so Close "
            "Window works when the window can be matched with certainty.",
        .screenRecordingName = "Window titles",
        .accessibilityName = "Closing windows",
        .screenRecordingWithout = std::nullopt,
        .accessibilityWithout = std::nullopt,
        .openPermissionSettings = std::nullopt,
        .revokePermission = std::nullopt,
        .permissionStatus = "Not needed on X11",
    };
    return wording;
}

// Lists every field of the wording once, in declaration order, under its field name. A nested
// struct's fields are prefixed by the struct's name and a dot, as in keys.inspect. The keys and
// their order never depend on the wording: a field with no text yields nullopt rather than being
// dropped, so the macOS and Linux lists line up entry for entry. The views point into this
// object's strings, so they stay valid only while the object lives; for the two singletons that is
// the whole program.
std::vector<std::pair<std::string_view, std::optional<std::string_view>>> PlatformWording::texts() const {
    using Entry = std::pair<std::string_view, std::optional<std::string_view>>;
    // Takes the field by reference, so the view refers to the member itself and not to a copy that
    // would die when the lambda returns. An absent field maps to nullopt.
    auto optional = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) {
            return std::nullopt;
        }
        return std::string_view(*text);
    };
    // The whole modifierGlyphs struct is optional, so each of its four entries tests it separately
    // and yields nullopt when it is absent, as on the Linux desktop.
    return {
        Entry{"keys.inspect", keys.inspect},
        Entry{"keys.refresh", keys.refresh},
        Entry{"keys.quit", keys.quit},
        Entry{"keys.fullScreen", keys.fullScreen},
        Entry{"modifierGlyphs.control",
              modifierGlyphs ? std::optional<std::string_view>(modifierGlyphs->control) : std::nullopt},
        Entry{"modifierGlyphs.option",
              modifierGlyphs ? std::optional<std::string_view>(modifierGlyphs->option) : std::nullopt},
        Entry{"modifierGlyphs.shift",
              modifierGlyphs ? std::optional<std::string_view>(modifierGlyphs->shift) : std::nullopt},
        Entry{"modifierGlyphs.command",
              modifierGlyphs ? std::optional<std::string_view>(modifierGlyphs->command) : std::nullopt},
        Entry{"windowsReported", windowsReported},
        Entry{"otherWindowsFilter", otherWindowsFilter},
        Entry{"hiddenWindowsNote", hiddenWindowsNote},
        Entry{"hiddenWindowsHelp", hiddenWindowsHelp},
        Entry{"panelLayer", panelLayer},
        Entry{"sizeWithUnit", sizeWithUnit},
        Entry{"positionNote", positionNote},
        Entry{"onScreenNote", onScreenNote},
        Entry{"untitledNote", untitledNote},
        Entry{"titleColumnHelp", titleColumnHelp},
        Entry{"sizeColumnHelp", sizeColumnHelp},
        Entry{"windowIdColumnHelp", windowIdColumnHelp},
        Entry{"windowServerNote", windowServerNote},
        Entry{"noTitleInsight", noTitleInsight},
        Entry{"smallInsight", smallInsight},
        Entry{"backgroundInsight", backgroundInsight},
        Entry{"offScreenInsight", offScreenInsight},
        Entry{"systemOwnerReason", systemOwnerReason},
        Entry{"coreProcess", coreProcess},
        Entry{"ownProcess", ownProcess},
        Entry{"criticalComponent", criticalComponent},
        Entry{"systemPart", systemPart},
        Entry{"systemComponentLabel", systemComponentLabel},
        Entry{"translationLabel", translationLabel},
        Entry{"inferredArchNote", inferredArchNote},
        Entry{"regularPolicy", regularPolicy},
        Entry{"accessoryPolicy", accessoryPolicy},
        Entry{"notInBundle", notInBundle},
        Entry{"notInDesktopEntry", notInDesktopEntry},
        Entry{"noBundleVersion", noBundleVersion},
        Entry{"noBundlePath", noBundlePath},
        Entry{"notAnApplication", notAnApplication},
        Entry{"bundleIdentifierLabel", bundleIdentifierLabel},
        Entry{"noBundleIdentifier", noBundleIdentifier},
        Entry{"copyBundleIdentifier", copyBundleIdentifier},
        Entry{"translatedYes", translatedYes},
        Entry{"platformBinaryTeam", optional(platformBinaryTeam)},
        Entry{"restartNeedsBundle", restartNeedsBundle},
        Entry{"noBundleToRelaunch", noBundleToRelaunch},
        Entry{"loginItemUnavailable", loginItemUnavailable},
        Entry{"loginItemApproval", loginItemApproval},
        Entry{"openLoginItems", openLoginItems},
        Entry{"systemVersion", systemVersion},
        Entry{"reportSystemKey", reportSystemKey},
        Entry{"revealInFileViewer", revealInFileViewer},
        Entry{"revealHelp", revealHelp},
        Entry{"revealExecutable", revealExecutable},
        Entry{"presentationFooter", presentationFooter},
        Entry{"quietStartFooter", quietStartFooter},
        Entry{"windowStartFooter", windowStartFooter},
        Entry{"showTrayIcon", showTrayIcon},
        Entry{"hideTaskbarEntry", hideTaskbarEntry},
        Entry{"hideTaskbarEntryHelp", hideTaskbarEntryHelp},
        Entry{"taskbarStaysNote", taskbarStaysNote},
        Entry{"unseenWhileRunningNote", optional(unseenWhileRunningNote)},
        Entry{"inspectHelp", inspectHelp},
        Entry{"inspectAgainHelp", inspectAgainHelp},
        Entry{"privacyNote", privacyNote},
        Entry{"localDiagnosticsHelp", localDiagnosticsHelp},
        Entry{"refreshHelp", refreshHelp},
        Entry{"systemWindowsToggle", systemWindowsToggle},
        Entry{"shortcutConflict", shortcutConflict},
        Entry{"shortcutHelp", shortcutHelp},
        Entry{"thicknessValue", thicknessValue},
        Entry{"areaReason", areaReason},
        Entry{"sessionNote", optional(sessionNote)},
        Entry{"windowSearchPrompt", windowSearchPrompt},
        Entry{"processSearchPrompt", processSearchPrompt},
        Entry{"closeNeedsPermission", closeNeedsPermission},
        Entry{"closeWindowsUnreadable", closeWindowsUnreadable},
        Entry{"closeNoWindows", closeNoWindows},
        Entry{"closeNoMatch", closeNoMatch},
        Entry{"closeAmbiguous", closeAmbiguous},
        Entry{"closeRefused", closeRefused},
        Entry{"closeCheckUnavailable", closeCheckUnavailable},
        Entry{"closeCheckNoWindows", closeCheckNoWindows},
        Entry{"menus.application", menus.application},
        Entry{"menus.file", menus.file},
        Entry{"menus.edit", menus.edit},
        Entry{"menus.view", menus.view},
        Entry{"menus.window", menus.window},
        Entry{"menus.help", menus.help},
        Entry{"menus.zoom", menus.zoom},
        Entry{"menus.services", optional(menus.services)},
        Entry{"menus.hideOthers", optional(menus.hideOthers)},
        Entry{"menus.showAll", optional(menus.showAll)},
        Entry{"settingsWindowTitle", settingsWindowTitle},
        Entry{"permissionsIntro", permissionsIntro},
        Entry{"inputMonitoringNote", inputMonitoringNote},
        Entry{"screenRecordingDescription", screenRecordingDescription},
        Entry{"accessibilityDescription", accessibilityDescription},
        Entry{"screenRecordingName", screenRecordingName},
        Entry{"accessibilityName", accessibilityName},
        Entry{"screenRecordingWithout", optional(screenRecordingWithout)},
        Entry{"accessibilityWithout", optional(accessibilityWithout)},
        Entry{"openPermissionSettings", optional(openPermissionSettings)},
        Entry{"revokePermission", optional(revokePermission)},
        Entry{"permissionStatus", optional(permissionStatus)},
    };
}

// Replaces each %N, with N from 1 to 9, by values[N-1] and copies every other character as is.
// Only one digit is read, so %10 becomes values[0] followed by 0. A placeholder with no matching
// value stays literal: pattern "%2 of %1" with the single value "a" gives "%2 of a". A percent
// sign before anything but 1 to 9, or at the very end, is kept. Inserted values are not scanned
// again, so a value that contains %1 is kept as it is. A pattern has no way to write a literal %1.
std::string fill(std::string_view pattern, std::span<const std::string_view> values) {
    std::string out;
    // The pattern's length is only a starting capacity; longer values grow the string as they are
    // appended.
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The test i + 1 < size keeps a trailing % from reading past the end; such a % is then
        // copied as an ordinary character.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            // '1' maps to 0 and '9' to 8. For the Linux windowsReported text with values 3 and 12,
            // %1 takes values[0] and %2 takes values[1], giving "3 of 12 windows reported by the X
            // server".
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // An index past the end of values falls through to the literal copy below. That copy
            // writes the % alone and leaves the digit for the next pass.
            if (index < values.size()) {
                out += values[index];
                // Skips the digit; together with the loop's own increment, the scan resumes right
                // after the placeholder.
                ++i;
                continue;
            }
        }
        // Bytes are copied one at a time. Every byte of a multi-byte UTF-8 character is 0x80 or
        // above, so it never matches % or a digit and passes through intact.
        out += pattern[i];
    }
    return out;
}

} // namespace paneprobe
