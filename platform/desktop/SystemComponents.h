#pragma once

#include "core/SystemProfile.h"
#include "platform/x11/XConnection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The system profile this program runs with: the Linux desktop's tables,
// plus the processes the running session depends on whatever their names.
namespace SystemComponents {

// The pids of the running window manager (the owner of WM_S<n>, and of the
// window _NET_SUPPORTING_WM_CHECK names when that window names itself and,
// where clients sit in frames, the frames' maker made it) and compositor
// (the owner of _NET_WM_CM_S<n>), as the X server knows them; empty without
// a server.
std::vector<std::int32_t> sessionPids(XConnection& connection = XConnection::forThisThread());

// The pids of the owners of the desktop's own windows: panels, docks and
// desktops (windows of _NET_WM_WINDOW_TYPE DOCK or DESKTOP), and the frames
// that hold clients (the window manager, also one that announces itself in
// no way), whatever the programs are called; empty without a server.
std::vector<std::int32_t> desktopComponentPids(XConnection& connection = XConnection::forThisThread());

// The pids of the clients that made the frames holding managed clients: the
// running window manager, also one that announces itself in no way; empty
// without a server.
std::vector<std::int32_t> frameOwnerPids(XConnection& connection = XConnection::forThisThread());

// SystemProfile::linuxDesktop() with sessionPids() and desktopComponentPids()
// as its critical pids.
SystemProfile profile(XConnection& connection = XConnection::forThisThread());

// The texts of this platform.
const PlatformWording& wording();

// The operating system: the distribution's name and the kernel's version,
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0".
std::string systemVersion();
// The same of an os-release file's text and a kernel release.
std::string systemVersion(std::string_view osRelease, std::string_view kernelRelease);

} // namespace SystemComponents

} // namespace paneprobe
