#pragma once

#include "app/services/ProcessDetails.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// Windows that programs on other computers show here (ssh -X). The X server
// names the local ssh client as their owner, so quitting "their" process
// would end the connection and every window it carries, and a restart would
// open a local program instead: they get no process action. The window
// alone can still be closed.
namespace ForwardedWindows {

// The process carries windows of programs on other computers: an ssh client.
bool isForwarder(const ProcessDetails& details);

// Why a window gets no process action: its owner is a forwarder, or the
// server knows no pid for its connection and its WM_CLIENT_MACHINE names
// another computer. A client the server knows a pid of is local whatever
// name it gives (a toolbox or distrobox container has a host name of its
// own). None for a window of a program on this computer.
std::optional<std::string> reason(const std::optional<std::string>& clientMachine, std::string_view hostName,
                                  const ProcessDetails& owner, bool serverKnowsPid = false);
// The same for a window of the X server, read now.
std::optional<std::string> reason(std::uint32_t window, const ProcessDetails& owner);

} // namespace ForwardedWindows

} // namespace paneprobe
