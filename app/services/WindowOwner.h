#pragma once

#include "app/services/ProcessDetails.h"
#include "platform/x11/XConnection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// Whether the process named as a window's owner is one: the X server's pids
// are ours to read only when it reports our own connection under our own
// pid, a pid the window merely claims (_NET_WM_PID) proves nothing, and any
// pid may be stale. Only a process that holds a connection to this display
// is ever signalled.
namespace WindowOwner {

// Why no pid from the X server can be looked up here (another pid
// namespace, another computer, a display over the network); none when they
// can, and without a connection.
std::optional<std::string> processSpaceReason(XConnection& connection = XConnection::forThisThread());

// Why the process gets no process action, for the window of the details
// (ProcessDetails::window): with a pid the server reports for that window's
// connection, the process must hold at least as many connections to this
// display as the server names after its pid (else the server's record of
// the pid is ambiguous); with a pid the window only claims, it must hold a
// TCP connection to this display. Without a window, the count alone. None
// when it passes.
std::optional<std::string> connectionReason(const ProcessDetails& details,
                                            XConnection& connection = XConnection::forThisThread());

// Why a window without an owner pid gets no process action.
std::string unreportedReason();

// The window's pid is only its claim: the server knows none for its
// connection.
bool isClaimed(std::uint32_t window, XConnection& connection = XConnection::forThisThread());

// The note on a claimed pid.
std::string claimedNote();

} // namespace WindowOwner

} // namespace paneprobe
