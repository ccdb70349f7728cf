#pragma once

#include "core/PlatformWording.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// Which processes and executables make up the operating system: the tables
// behind the protection policy and the owner trait "system". The rules that
// use them are the same on every platform; what differs is the data.
struct SystemProfile {
    // Processes whose end breaks or ends the session. Matched exactly.
    std::vector<std::string> criticalNames;
    // Folders of the operating system, in the order they are tried.
    std::vector<std::string> systemPrefixes;
    // Below it, everything belongs to the system except the application
    // folders; empty for none.
    std::string systemRoot;
    // Folders of applications the system ships, which may be quit although
    // they lie below systemRoot.
    std::vector<std::string> applicationFolders;
    // Running processes that count as critical whatever their names: the
    // session's window manager and compositor and the owners of its panels,
    // docks and desktop, found live.
    std::vector<std::int32_t> criticalPids;
    // Owners of the system's own windows, which the self-test expects to be
    // protected.
    std::vector<std::string> systemWindowOwners;
    // The platform's texts.
    const PlatformWording* wording = &PlatformWording::linuxDesktop();

    // The tables as the original platform has them.
    static const SystemProfile& macOS();
    // A Linux desktop: /usr holds every packaged application, so only the
    // session's own plumbing counts (no running processes: see criticalPids).
    static const SystemProfile& linuxDesktop();
};

} // namespace paneprobe
