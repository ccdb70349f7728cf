#pragma once

#include "core/Rect.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XProperties.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// What the server answered about one listed window, before any parsing.
struct RawWindow {
    xcb_window_t client = XCB_WINDOW_NONE;
    // The client's top-level ancestor: the window manager's frame, or the
    // client itself when it is not reparented.
    xcb_window_t frame = XCB_WINDOW_NONE;
    // Under the window manager's care (WM_STATE or its client list).
    bool managed = false;
    bool overrideRedirect = false;
    bool viewable = false;
    // The client's inside area in root coordinates.
    Rect clientRect;
    // The X border width of the top-level window (the frame, or the client
    // when it is not reparented).
    std::uint32_t topBorder = 0;
    // The frame's outer rectangle (its border included) in root coordinates,
    // when the client sits inside a frame.
    std::optional<Rect> frameRect;
    XProperty netWmName;
    // Read only when _NET_WM_NAME is missing or unusable.
    XProperty wmName;
    XProperty wmClass;
    XProperty netWmPid;
    XProperty clientMachine;
    XProperty windowType;
    XProperty netWmState;
    XProperty opacity;
    XProperty frameExtents;
    XProperty transientFor;
    XProperty protocols;
    // Read only of a client inside a frame.
    XProperty wmState;
    // The pid the X-Resource extension reports for the client's connection.
    std::optional<std::uint32_t> resourcePid;
    // The frame holds the client as a window manager's frame does: mapped
    // (or unmapped while its client is iconic, when its maker also shows a
    // mapped frame or a mapped window of its own), not override-redirect,
    // made by another client. Its maker is the frames' owner.
    bool framed = false;
    // The pid the X-Resource extension reports for the frame's connection
    // (the window manager's), when the client is framed.
    std::optional<std::uint32_t> framePid;
};

// A set of _NET_WM_STATE values we read.
struct WindowStates {
    bool hidden = false;
    bool above = false;
    bool below = false;
    bool skipTaskbar = false;
    bool skipPager = false;
};

// One listed window, parsed.
struct WindowFacts {
    std::uint32_t id = 0;
    std::optional<std::int32_t> pid;
    // The pid is only the window's claim (_NET_WM_PID): the server reports
    // none for its client. A claim names no process's windows.
    bool pidClaimed = false;
    std::optional<std::string> title;
    std::optional<std::string> instanceName;
    std::optional<std::string> className;
    // The outer rectangle in the global top-left space: the top-level
    // window with its X border, or a managed client plus its frame extents
    // (and the frame's border).
    Rect frame;
    std::vector<WindowType> types;
    bool transient = false;
    WindowStates states;
    double alpha = 1.0;
    bool overrideRedirect = false;
    bool managed = false;
    bool viewable = false;
    bool acceptsDelete = false;

    // The window level derived from type, override-redirect and state.
    std::int64_t layer() const;
    // Viewable and not hidden.
    bool isOnScreen() const { return viewable && !states.hidden; }
    // The first recognised type, else Dialog for a transient window, else Normal.
    WindowType effectiveType() const;
};

// The window levels of the types and states.
namespace WindowLevels {
inline constexpr std::int64_t desktop = -2147483623;
inline constexpr std::int64_t dock = 20;
inline constexpr std::int64_t notification = 25;
inline constexpr std::int64_t menu = 101;
inline constexpr std::int64_t overrideRedirect = 102;
inline constexpr std::int64_t tooltip = 200;
inline constexpr std::int64_t dnd = 500;
inline constexpr std::int64_t above = 3;
inline constexpr std::int64_t below = -1;
inline constexpr std::int64_t normal = 0;
} // namespace WindowLevels

struct WindowSnapshot {
    // Front to back.
    std::vector<RawWindow> windows;
    // Root coordinates of the global origin (the primary monitor's top-left).
    Point origin;
    // This machine, for WM_CLIENT_MACHINE.
    std::string hostName;
    // The pid of every client the server reports one for, by its
    // resource-id base; empty when it reports none.
    std::unordered_map<std::uint32_t, std::uint32_t> clientPids;
};

// Reads listed windows with a fixed number of pipelined rounds, whatever
// their count. A listed window is a managed client (also when iconified or
// on another desktop) or a mapped top-level window that no window manager
// manages (override-redirect windows, the window manager's own windows;
// every top-level window without one).
// Windows that vanish during the read are left out.
namespace XWindowReader {

struct Request {
    // Read WM_PROTOCOLS and WM_TRANSIENT_FOR too.
    bool clientDetails = false;
    // This one window alone, when it is listed.
    std::optional<xcb_window_t> only;
};

WindowSnapshot read(XConnection& connection, const Request& request);

// Parsing, separate from the reads so that tests can feed made-up replies.
// The pid is the X-Resource pid of the client's connection; _NET_WM_PID only
// when the server reports none and WM_CLIENT_MACHINE is exactly hostName.
WindowFacts parse(const RawWindow& raw, const AtomTable& atoms, Point origin, std::string_view hostName);
std::vector<WindowType> windowTypes(const XProperty& property, const AtomTable& atoms);
WindowStates windowStates(const XProperty& property, const AtomTable& atoms);
// _NET_WM_WINDOW_OPACITY scaled to 0…1; absent when unset or malformed.
std::optional<double> opacity(const XProperty& property);

} // namespace XWindowReader

} // namespace paneprobe
