#pragma once

#include "platform/x11/X11Clients.h"
#include "platform/x11/XConnection.h"

#include <QIcon>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The WM_CLASS of one window: instance and class name.
struct WindowClass {
    std::optional<std::string> instanceName;
    std::optional<std::string> className;
    auto operator<=>(const WindowClass&) const = default;
};

// The platform's activation-policy values.
enum class ActivationPolicy : std::int64_t { regular = 0, accessory = 1, prohibited = 2 };

// The application record of a process that owns at least one managed
// top-level client window (the stand-in for NSRunningApplication). Its facts
// are read when the record is made; isTerminated() is asked live.
class RunningApplication {
  public:
    // Builds the record of `pid` from its client windows (front to back):
    // - inside a "<name>.app" bundle: name, identifier and icon of the bundle;
    // - else its own desktop entry, one that runs its executable with its
    //   arguments (DesktopEntries::ofProcess), its windows' WM_CLASS choosing
    //   among several: its name, icon, id (as bundle identifier) and file (as
    //   bundle location);
    // - else the WM_CLASS for the name where it spells the executable's file
    //   name or the one the process was started by, ignoring case and
    //   punctuation (else the process name), and _NET_WM_ICON for the icon.
    static RunningApplication make(std::int32_t pid, const std::vector<ClientWindow>& windows);

    std::int32_t processIdentifier() const { return pid_; }
    const std::optional<std::string>& localizedName() const { return localizedName_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    // The identifier is this application's for some order of its windows:
    // its bundle's, or the one of its own desktop entries any of its
    // windows' classes chooses. A process with windows of several classes
    // (one office program's text and spreadsheet windows) has several, and
    // bundleIdentifier() names the one of its front-most window.
    bool answersTo(std::string_view bundleIdentifier) const;
    // File-system path of the bundle folder or the desktop entry file.
    const std::optional<std::string>& bundleURL() const { return bundleURL_; }
    // File-system path of the running executable.
    const std::optional<std::string>& executableURL() const { return executableURL_; }
    // Regular when one of its windows is a normal or dialog window shown in
    // the taskbar, else accessory.
    ActivationPolicy activationPolicy() const { return activationPolicy_; }
    // Code of the executable's ELF machine (ExecutableArchitecture); 0 when
    // unknown.
    std::int32_t executableArchitecture() const { return executableArchitecture_; }
    // The process start.
    std::optional<std::chrono::system_clock::time_point> launchDate() const;
    std::optional<std::uint64_t> startMicros() const { return startMicros_; }
    // Every one of its client windows is minimised or otherwise not shown:
    // the nearest X11 has to a hidden application.
    bool isHidden() const { return hidden_; }
    // Its managed client windows, front to back.
    const std::vector<std::uint32_t>& windows() const { return windows_; }
    // The process has exited (a zombie counts), or its pid now belongs to
    // another process.
    bool isTerminated() const;
    // The icon of the bundle or desktop entry, else of its front-most window
    // that has one; null when there is none. Main thread only.
    QIcon icon() const;

    // Asks the application to quit: WM_DELETE_WINDOW to each of its windows
    // that takes it. False when none does (or the process is gone), so the
    // request could not be made.
    bool terminate() const;
    // Ends the process at once (SIGKILL). False when it is gone, its pid now
    // belongs to another process, or the signal could not be sent.
    bool forceTerminate() const;
    // Brings its front-most window forward: through the window manager
    // (_NET_ACTIVE_WINDOW), else by raising and focusing it.
    bool activate() const;

  private:
    std::int32_t pid_ = 0;
    std::optional<std::string> localizedName_;
    std::optional<std::string> bundleIdentifier_;
    std::vector<std::string> bundleIdentifiers_;
    std::optional<std::string> bundleURL_;
    std::optional<std::string> executableURL_;
    ActivationPolicy activationPolicy_ = ActivationPolicy::accessory;
    bool hidden_ = false;
    std::int32_t executableArchitecture_ = 0;
    std::optional<std::uint64_t> startMicros_;
    std::vector<std::uint32_t> windows_;
    // An icon file, or a theme icon name from a desktop entry.
    std::optional<std::string> iconFile_;
    std::optional<std::string> iconName_;
};

// Lookups over the running applications (the stand-in for the workspace's
// list). Each reads the managed windows afresh; safe on any thread: away from
// the main thread they use a connection of that thread.
namespace RunningApplications {

// Every application, in launch order.
std::vector<RunningApplication> all();
// The same from the last full read of this thread's windows when it is at
// most half a second old (a refresh that has just read the window list),
// else from a new read.
std::vector<RunningApplication> allRecent();
std::optional<RunningApplication> withProcessIdentifier(std::int32_t pid);
// The records of several pids from one read of the windows (the last full
// read of this thread when it is at most half a second old, else a new one);
// pids without a record are missing from the answer.
std::map<std::int32_t, RunningApplication> withProcessIdentifiers(const std::vector<std::int32_t>& pids);
std::vector<RunningApplication> withBundleIdentifier(std::string_view bundleIdentifier);
// The records of a list of client windows: one per pid, in launch order.
// Windows without a pid are left out.
std::vector<RunningApplication> fromClients(const std::vector<ClientWindow>& clients);
// The name the record of `pid` gives, for a record made from windows of
// these classes (front to back); no X request is made.
std::optional<std::string> applicationName(std::int32_t pid, const std::vector<WindowClass>& classes);

} // namespace RunningApplications

} // namespace paneprobe
