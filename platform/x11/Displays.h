#pragma once

#include "core/Rect.h"
#include "platform/x11/XConnection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// One RandR monitor as the server describes it.
struct RawMonitor {
    xcb_atom_t name = XCB_ATOM_NONE;
    bool primary = false;
    // Root coordinates.
    Rect frame;
    // Its first output; absent for a monitor defined without outputs.
    std::optional<std::uint32_t> output;
};

// One display in the global top-left space, whose origin is the primary
// monitor's top-left corner.
struct Monitor {
    // The monitor's first RandR output, else its 1-based position in the
    // server's list (0 stays free for "no display").
    std::uint32_t id = 0;
    std::string name;
    Rect frame;
    // Root coordinates, for matching toolkit screens.
    Rect rootFrame;
    bool isPrimary = false;
};

namespace Displays {

// The monitors, primary first and the others in the server's order (the
// order in which Qt lists its screens). Without RandR monitors the root
// window is one primary display; without a connection the list is empty.
std::vector<Monitor> monitors(XConnection& connection = XConnection::shared());

// The pointer in the global top-left space; absent without a connection or
// when the pointer is on another screen.
std::optional<Point> pointerLocation(XConnection& connection = XConnection::shared());

// Requests and parsing, shared with the window reader and kept apart from
// the reads so that tests can feed made-up monitors.
std::optional<xcb_randr_get_monitors_cookie_t> requestMonitors(XConnection& connection);
std::vector<RawMonitor> takeMonitors(xcb_connection_t* c,
                                     std::optional<xcb_randr_get_monitors_cookie_t> cookie);
// The primary monitor: the one flagged primary, else the first; absent for
// an empty list.
std::optional<std::size_t> primaryIndex(const std::vector<RawMonitor>& monitors);
// Root coordinates of the global origin: the primary monitor's top-left,
// else (0, 0).
Point globalOrigin(const std::vector<RawMonitor>& monitors);
// Builds the display list from monitors and their names (same order).
std::vector<Monitor> arrange(const std::vector<RawMonitor>& monitors, const std::vector<std::string>& names,
                             std::uint16_t rootWidth, std::uint16_t rootHeight);

} // namespace Displays

} // namespace paneprobe
