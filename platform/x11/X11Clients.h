#pragma once

#include "core/Rect.h"
#include "platform/x11/XConnection.h"

#include <QImage>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// _NET_WM_WINDOW_TYPE values.
enum class WindowType {
    Normal,
    Dialog,
    Utility,
    Toolbar,
    Splash,
    Menu,
    DropdownMenu,
    PopupMenu,
    Tooltip,
    Notification,
    Combo,
    Dnd,
    Dock,
    Desktop,
};

// What the application records need to know about one managed top-level
// client window.
struct ClientWindow {
    std::uint32_t window = 0;
    // The pid the X server knows for the client's connection; for a client
    // it knows none of, _NET_WM_PID when WM_CLIENT_MACHINE is this host.
    std::optional<std::int32_t> pid;
    // The pid is only that claim: the window belongs to no process's
    // application record.
    bool pidClaimed = false;
    // WM_CLASS: res_name and res_class.
    std::optional<std::string> instanceName;
    std::optional<std::string> className;
    // _NET_WM_NAME, else WM_NAME.
    std::optional<std::string> title;
    // The outer rectangle (WindowFacts::frame), in the global top-left space.
    Rect frame;
    // The recognised _NET_WM_WINDOW_TYPE entries in the window's order.
    std::vector<WindowType> types;
    // The effective type: the first recognised entry, else Dialog for a
    // transient window and Normal otherwise.
    WindowType type = WindowType::Normal;
    bool skipTaskbar = false;
    // WM_PROTOCOLS contains WM_DELETE_WINDOW.
    bool acceptsDelete = false;
    bool isOnScreen = false;
    // 0 is the front-most of the returned windows.
    std::int64_t stackOrder = 0;
};

struct WindowFacts;

namespace X11Clients {

// Every managed top-level client window, front to back. Empty without a
// connection. Windows that vanish while being read are left out.
std::vector<ClientWindow> managedClientWindows(XConnection& connection = XConnection::shared());

// The client windows among the listed windows of one read, front to back:
// every window that is not override-redirect (without a window manager,
// each mapped top-level window is a client of its own).
std::vector<ClientWindow> clientWindows(const std::vector<WindowFacts>& listed);
// The client windows of the last full window-list read on this connection,
// when it is at most maxAge old; then owners named right after a read need
// no read of their own.
void rememberClientWindows(const XConnection& connection, std::vector<ClientWindow> clients);
std::optional<std::vector<ClientWindow>> recentClientWindows(const XConnection& connection,
                                                             std::chrono::milliseconds maxAge);
// The client window the window manager reports as active
// (_NET_ACTIVE_WINDOW on the root); absent when none is, or without a window
// manager.
std::optional<std::uint32_t> activeWindow(XConnection& connection = XConnection::shared());

// The largest image of the window's _NET_WM_ICON; null when it has none.
QImage windowIcon(std::uint32_t window, XConnection& connection = XConnection::shared());
// The same for several windows in one pipelined batch, in the given order.
std::vector<QImage> windowIcons(const std::vector<std::uint32_t>& windows,
                                XConnection& connection = XConnection::shared());

// Every well-formed image of the window's _NET_WM_ICON, in the value's
// order; empty when it has none.
std::vector<QImage> windowIconImages(std::uint32_t window, XConnection& connection = XConnection::shared());
// The well-formed images of a _NET_WM_ICON value, up to the first malformed one.
std::vector<QImage> iconImages(const std::uint32_t* values, std::size_t count);

// The largest well-formed image of a _NET_WM_ICON value (width, height,
// then width × height ARGB pixels, repeated); null when none is.
QImage largestIcon(const std::uint32_t* values, std::size_t count);

} // namespace X11Clients

} // namespace paneprobe
