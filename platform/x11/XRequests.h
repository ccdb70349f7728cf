#pragma once

#include "platform/x11/XConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace paneprobe {

// Requests that this program sends to other clients' windows and to the
// window manager: every client message goes out from here. Each call waits
// for the server's answer, so a false result means the request was refused
// (usually: the window is gone), not merely queued.
namespace XRequests {

// A window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
// window that names itself (XProperties::supportingWmWindow).
bool hasWindowManager(XConnection& connection = XConnection::shared());

// For each window, in order: whether its WM_PROTOCOLS lists WM_DELETE_WINDOW.
// One pipelined batch; a window that is gone counts as not taking it.
std::vector<bool> takesDeleteWindow(const std::vector<xcb_window_t>& windows,
                                    XConnection& connection = XConnection::shared());

// Sends the ICCCM WM_DELETE_WINDOW message to a client window, asking its
// owner to close it. The client decides what to do with it.
bool sendDeleteWindow(xcb_window_t window, XConnection& connection = XConnection::shared());

// Asks the window manager to close the window (_NET_CLOSE_WINDOW with source
// indication 2, as a pager does). The manager sends WM_DELETE_WINDOW to a
// client that takes it; openbox kills one that does not, so callers check
// takesDeleteWindow first.
bool requestClose(xcb_window_t window, XConnection& connection = XConnection::shared());

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW with
// source indication 2: a pager acting for the user, which managers honour
// without focus-stealing checks).
bool requestActivation(xcb_window_t window, XConnection& connection = XConnection::shared());

// Without a window manager: raises the window to the top and gives it the
// input focus.
bool raiseAndFocus(xcb_window_t window, XConnection& connection = XConnection::shared());

// Shows or hides one of our own top-level windows in the taskbar and the
// pager (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER). A mapped
// window asks the window manager (EWMH _NET_WM_STATE message); an unmapped
// one has its property edited, other states kept, so the manager reads it
// when the window maps.
bool setSkipsTaskbar(xcb_window_t window, bool skips, bool mapped,
                     XConnection& connection = XConnection::shared());

} // namespace XRequests

} // namespace paneprobe
