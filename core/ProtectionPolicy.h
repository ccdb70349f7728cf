#pragma once

#include "core/SystemProfile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// What the protection policy needs to know about the target process.
struct ProcessFacts {
    std::int32_t pid = 0;
    // Display name, used in the reasons and matched against the critical names.
    std::string name;
    std::optional<std::string> executablePath;
    // The owner's user id; absent when it could not be read.
    std::optional<std::uint32_t> uid;
    std::uint32_t currentUID = 0;
    std::int32_t ownPID = 0;
    // The kernel's name of the process (/proc/<pid>/comm). It and the file
    // name of executablePath are matched against the critical names too: a
    // display name from a desktop entry or window class says nothing of them.
    std::optional<std::string> processName;
};

// Verdict of the protection policy: blocked with a sentence for the user, or allowed.
class Protection {
  public:
    enum class Kind { blocked, allowed };

    static Protection blocked(std::string reason) { return Protection(Kind::blocked, std::move(reason)); }
    static Protection allowed() { return Protection(Kind::allowed, {}); }

    Kind kind() const { return kind_; }
    bool isAllowed() const { return kind_ == Kind::allowed; }
    // The blocked reason; absent when allowed.
    std::optional<std::string> reason() const;

    bool operator==(const Protection& other) const;

  private:
    Protection(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

namespace ProtectionPolicy {

// The tables of the original platform (SystemProfile::macOS). Processes whose
// end would take the session down with them. Matched exactly: case and
// blanks count.
inline constexpr std::array<std::string_view, 43> criticalNames{
    "kernel_task",
    "launchd",
    "WindowServer",
    "Window Server",
    "loginwindow",
    "logd",
    "opendirectoryd",
    "securityd",
    "coreservicesd",
    "cfprefsd",
    "mds",
    "mds_stores",
    "notifyd",
    "configd",
    "powerd",
    "UserEventAgent",
    "distnoted",
    "syslogd",
    "fseventsd",
    "diskarbitrationd",
    "coreaudiod",
    "hidd",
    "runningboardd",
    "trustd",
    "tccd",
    "sandboxd",
    "kextd",
    "kernelmanagerd",
    "airportd",
    "bluetoothd",
    "SystemUIServer",
    "Dock",
    "ControlCenter",
    "Control Center",
    "NotificationCenter",
    "Notification Center",
    "WindowManager",
    "Spotlight",
    "TextInputMenuAgent",
    "universalaccessd",
    "lsd",
    "secd",
    "nsurlsessiond",
};

// Folders of the operating system, in the order they are tried.
inline constexpr std::array<std::string_view, 8> systemPrefixes{
    "/System/Library/",
    "/usr/",
    "/bin/",
    "/sbin/",
    "/Library/Apple/",
    "/System/iOSSupport/",
    "/private/var/",
    "/Library/SystemExtensions/",
};

// The functions below take the profile whose tables they apply; this program
// runs with SystemProfile::linuxDesktop() (the platform layer adds the
// session's running components to it).

// Whether the name is one of the profile's critical names (canonically
// equivalent spellings included).
bool isCriticalName(std::string_view name, const SystemProfile& profile = SystemProfile::linuxDesktop());

// Whether the path belongs to the operating system. Case-sensitive; the
// system's own application folders are exempt.
bool isSystemPath(std::string_view path, const SystemProfile& profile = SystemProfile::linuxDesktop());

// Whether the display name, the process name or the executable's file name
// is one of the profile's critical names.
bool hasCriticalName(std::string_view name, const std::optional<std::string>& processName,
                     const std::optional<std::string>& executablePath,
                     const SystemProfile& profile = SystemProfile::linuxDesktop());

// May this application quit the process? The first matching rule decides. A
// pid among the profile's critical pids, a critical process name or
// executable file name count as a critical name.
Protection evaluate(const ProcessFacts& facts, const SystemProfile& profile = SystemProfile::linuxDesktop());

} // namespace ProtectionPolicy

} // namespace paneprobe
