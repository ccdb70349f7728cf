/*
 * Sends the program's window-management requests on an XConnection. These are EWMH client messages
 * to the root for activation, closing and the taskbar state, the ICCCM WM_DELETE_WINDOW message to
 * a client window, a direct raise and focus, and reads of WM_PROTOCOLS. Requests that change state
 * are sent checked and waited on through succeeded, so each call returns only after the server has
 * handled them, answering whether an error came back. A missing connection, window or atom answers
 * false without sending anything.
 */
#include "platform/x11/XRequests.h"

#include "platform/Logging.h"
#include "platform/x11/XErrors.h"
#include "platform/x11/XProperties.h"

#include <cstring>

namespace paneprobe::XRequests {

namespace {

// Waits for the server to handle a checked request; true when it raised no
// error. An error is logged with what was asked of which window.
bool succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* request, xcb_window_t window) {
    // xcb_request_check blocks until the server has handled the request and returns its error, if
    // there was one.
    XReply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    if (error) {
        qCDebug(lcX11, "%s for window 0x%x failed: %s", request, unsigned(window),
                XErrors::describe(*error).c_str());
    }
    return !error;
}

// destination and eventMask choose who receives the message: the root with the substructure masks
// reaches the window manager, and a window with no mask reaches the client that created it. window
// and type fill the event's own fields.
bool sendClientMessage(XConnection& connection, xcb_window_t destination, std::uint32_t eventMask,
                       xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5],
                       const char* name) {
    xcb_connection_t* c = connection.connection();
    if (!c || window == XCB_WINDOW_NONE || type == XCB_ATOM_NONE) {
        qCDebug(lcX11, "%s for window 0x%x not sent: %s", name, unsigned(window),
                !c                          ? "no X connection"
                : window == XCB_WINDOW_NONE ? "no window"
                                            : "atom not interned");
        return false;
    }
    // xcb_send_event always copies 32 bytes.
    char buffer[32] = {};
    static_assert(sizeof(xcb_client_message_event_t) == sizeof buffer);
    auto* event = reinterpret_cast<xcb_client_message_event_t*>(buffer);
    // The buffer was zeroed, so the fields not set below, such as the sequence number, go out as
    // 0.
    event->response_type = XCB_CLIENT_MESSAGE;
    event->format = 32;
    event->window = window;
    event->type = type;
    // sizeof on the array reference is 20 bytes, all five 32-bit words.
    std::memcpy(event->data.data32, data, sizeof data);
    return succeeded(c, xcb_send_event_checked(c, 0, destination, eventMask, buffer), name, window);
}

} // namespace

// Blocks for two round trips, first for the root's property and then for the check window's
// property.
bool hasWindowManager(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c)
        return false;
    const xcb_atom_t check = connection.atom(XAtom::NET_SUPPORTING_WM_CHECK);
    return XProperties::supportingWmWindow(c, check, XProperties::request(c, connection.root(), check, 1))
        .has_value();
}

// Sends every WM_PROTOCOLS request before taking the first reply, so n windows cost about one
// round trip instead of n. The result keeps the order of windows, with false for windows that lack
// the atom or are gone.
std::vector<bool> takesDeleteWindow(const std::vector<xcb_window_t>& windows, XConnection& connection) {
    std::vector<bool> result(windows.size(), false);
    xcb_connection_t* c = connection.connection();
    if (!c)
        return result;
    const xcb_atom_t protocols = connection.atom(XAtom::WM_PROTOCOLS);
    const xcb_atom_t deleteWindow = connection.atom(XAtom::WM_DELETE_WINDOW);
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.push_back(XProperties::request(c, window, protocols, 64));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        result[i] = XProperties::listsAtom(XProperties::take(c, cookies[i]), deleteWindow);
    }
    return result;
}

bool sendDeleteWindow(xcb_window_t window, XConnection& connection) {
    // ICCCM 4.2.8: sent to the client window itself, with no event mask, so
    // that it reaches the client that created the window.
    const std::uint32_t data[5] = {connection.atom(XAtom::WM_DELETE_WINDOW), XCB_CURRENT_TIME, 0, 0, 0};
    // An uninterned WM_DELETE_WINDOW answers false before anything is sent; an uninterned
    // WM_PROTOCOLS is caught in sendClientMessage.
    if (data[0] == XCB_ATOM_NONE)
        return false;
    return sendClientMessage(connection, window, XCB_EVENT_MASK_NO_EVENT, window,
                             connection.atom(XAtom::WM_PROTOCOLS), data, "WM_DELETE_WINDOW");
}

bool requestActivation(xcb_window_t window, XConnection& connection) {
    // EWMH: sent to the root, where the window manager listens for
    // substructure redirects, as a pager's request of the time it is made.
    const std::uint32_t data[5] = {2, connection.serverTime(), XCB_WINDOW_NONE, 0, 0};
    return sendClientMessage(connection, connection.root(),
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                             window, connection.atom(XAtom::NET_ACTIVE_WINDOW), data, "_NET_ACTIVE_WINDOW");
}

bool requestClose(xcb_window_t window, XConnection& connection) {
    // EWMH: data is the timestamp and the source indication.
    const std::uint32_t data[5] = {XCB_CURRENT_TIME, 2, 0, 0, 0};
    return sendClientMessage(connection, connection.root(),
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                             window, connection.atom(XAtom::NET_CLOSE_WINDOW), data, "_NET_CLOSE_WINDOW");
}

// Sends both requests before checking either, so they share one round trip. Both are always
// checked, so each error is logged, and the result is true only when neither request failed.
bool raiseAndFocus(xcb_window_t window, XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    auto raise = xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // A window that is not viewable cannot take the focus (BadMatch): that is a failure.
    auto focus = xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    const bool raised = succeeded(c, raise, "ConfigureWindow (raise)", window);
    const bool focused = succeeded(c, focus, "SetInputFocus", window);
    return raised && focused;
}

// A mapped window's state belongs to the window manager, so the change is asked of it by client
// message. An unmapped window's _NET_WM_STATE is written directly, for the window manager to read
// when the window is mapped.
bool setSkipsTaskbar(xcb_window_t window, bool skips, bool mapped, XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t state = connection.atom(XAtom::NET_WM_STATE);
    const xcb_atom_t skipTaskbar = connection.atom(XAtom::NET_WM_STATE_SKIP_TASKBAR);
    const xcb_atom_t skipPager = connection.atom(XAtom::NET_WM_STATE_SKIP_PAGER);
    if (mapped) {
        // EWMH: 1 adds, 0 removes; source indication 1 (an application).
        const std::uint32_t data[5] = {skips ? 1u : 0u, skipTaskbar, skipPager, 1, 0};
        return sendClientMessage(connection, connection.root(),
                                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                 window, state, data, "_NET_WM_STATE");
    }
    // Reads the current list of up to 64 atoms, removes both skip atoms and adds them back when
    // skipping, so other state atoms remain and the two never appear twice. For example, {ABOVE,
    // SKIP_TASKBAR} with skips false becomes {ABOVE}.
    std::vector<std::uint32_t> atoms = XProperties::values32(
        XProperties::take(c, XProperties::request(c, window, state, 64)), XCB_ATOM_ATOM);
    std::erase_if(atoms, [&](std::uint32_t atom) { return atom == skipTaskbar || atom == skipPager; });
    if (skips) {
        atoms.push_back(skipTaskbar);
        atoms.push_back(skipPager);
    }
    // REPLACE writes the whole list; an empty list leaves the property present with no atoms.
    return succeeded(c,
                     xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                                                 static_cast<std::uint32_t>(atoms.size()), atoms.data()),
                     "ChangeProperty _NET_WM_STATE", window);
}

} // namespace paneprobe::XRequests
