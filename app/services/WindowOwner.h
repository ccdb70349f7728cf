#pragma once

#include "app/services/ProcessDetails.h"
#include "platform/x11/XConnection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// Whether the process named as a window's owner is one. Only what the X
// server itself recorded (the pid X-Resource reports for a client) can name
// a process: anything a client writes, a pid in _NET_WM_PID included, is a
// claim. Every rule, with its reason, is in WindowOwner.cpp.
namespace WindowOwner {

// Why no pid from the X server can be looked up here (another pid
// namespace, another computer, a display over the network); none when they
// can, and without a connection.
std::optional<std::string> processSpaceReason(XConnection& connection = XConnection::forThisThread());

// Why the process gets no process action for the window of the details
// (ProcessDetails::window), or, without a window, for any window of its
// pid; none when every rule passes.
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
