#pragma once

#include "platform/x11/XConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// Which computer a window's program runs on, as the window says
// (WM_CLIENT_MACHINE), and this computer's name.
namespace ClientMachine {

// This computer's host name; empty when it cannot be read.
std::string hostName();
// The window's WM_CLIENT_MACHINE; absent when it has none (many programs
// set none), it is empty, or the window is gone.
std::optional<std::string> ofWindow(std::uint32_t window, XConnection& connection = XConnection::shared());
// Whether a WM_CLIENT_MACHINE names this computer: the same name ignoring
// case, or the short and the full form of the same name ("box" and
// "box.example.org"), or "localhost".
bool isThisHost(std::string_view machine, std::string_view hostName);

} // namespace ClientMachine

} // namespace paneprobe
