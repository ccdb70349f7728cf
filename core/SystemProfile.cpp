/*
 * Builds the two platform profiles as function-local statics, created once on the first call and
 * then shared by reference. The brace lists fill the members in declaration order, from
 * criticalNames through wording.
 */
#include "core/SystemProfile.h"

#include "core/ProtectionPolicy.h"

namespace paneprobe {

const SystemProfile& SystemProfile::macOS() {
    // Critical names and system prefixes are copied from the protection policy's tables.
    // Everything under "/System/" is the system's except the three application prefixes listed
    // next, each of which lies below it. No pids are fixed here.
    static const SystemProfile profile{
        {ProtectionPolicy::criticalNames.begin(), ProtectionPolicy::criticalNames.end()},
        {ProtectionPolicy::systemPrefixes.begin(), ProtectionPolicy::systemPrefixes.end()},
        "/System/",
        {
            "/System/Applications/",
            "/System/Cryptexes/App/System/Applications/",
            "/System/Volumes/Preboot/Cryptexes/App/System/Applications/",
        },
        {},
        {"WindowServer", "Window Server", "loginwindow", "Dock"},
        &PlatformWording::macOS(),
    };
    return profile;
}

const SystemProfile& SystemProfile::linuxDesktop() {
    // No systemRoot and no application folders are set, so only the listed prefixes mark system
    // executables, and criticalPids stays empty. "gnome-session-b" is "gnome-session-binary" cut
    // to its first 15 bytes, so both spellings match exactly.
    static const SystemProfile profile{
        {
            // init, the X servers and the message buses.
            "init",
            "systemd",
            "Xorg",
            "X",
            "Xwayland",
            "Xvfb",
            "Xephyr",
            "Xvnc",
            "dbus-daemon",
            "dbus-broker",
            // Display managers.
            "gdm",
            "gdm3",
            "lightdm",
            "sddm",
            // Session managers; the kernel cuts process names to 15 bytes.
            "gnome-session-binary",
            "gnome-session-b",
            "ksmserver",
            "xfce4-session",
            "lxsession",
            "lxqt-session",
            "mate-session",
            "cinnamon-session",
            // Shells, panels and window managers.
            "gnome-shell",
            "kwin_x11",
            "kwin_wayland",
            "plasmashell",
            "xfwm4",
            "xfce4-panel",
            "xfdesktop",
            "openbox",
            "mutter",
            "marco",
            "metacity",
            "muffin",
            "cinnamon",
            "mate-panel",
            "budgie-wm",
            "budgie-panel",
            "i3",
            "awesome",
            "fluxbox",
            "icewm",
        },
        {"/usr/libexec/", "/usr/lib/systemd/", "/lib/systemd/", "/usr/sbin/", "/sbin/", "/usr/lib/xorg/"},
        {},
        {},
        {},
        {"Xorg", "gnome-shell", "plasmashell", "xfce4-panel", "xfdesktop"},
        &PlatformWording::linuxDesktop(),
    };
    return profile;
}

} // namespace paneprobe
