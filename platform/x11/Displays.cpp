/*
 * Reads RandR monitors and the pointer from the X server and places them in a global space whose
 * origin is the primary monitor's top-left corner. requestMonitors sends the request and
 * takeMonitors waits for and parses the reply, so callers can send other requests in between.
 * primaryIndex and globalOrigin pick the reference monitor, and arrange turns raw monitors plus
 * their names into the ordered Monitor list. monitors resolves the name atoms in one batch before
 * arranging, and pointerLocation shifts the pointer's root position by the same origin.
 */
#include "platform/x11/Displays.h"

#include "core/Text.h"

#include <algorithm>

namespace paneprobe::Displays {

std::optional<xcb_randr_get_monitors_cookie_t> requestMonitors(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    // Without RandR monitor support no request goes out, and takeMonitors then yields an empty
    // list.
    if (!c || !connection.hasMonitors()) {
        return std::nullopt;
    }
    // The final 1 asks for active monitors only.
    return xcb_randr_get_monitors(c, connection.root(), 1);
}

std::vector<RawMonitor> takeMonitors(xcb_connection_t* c,
                                     std::optional<xcb_randr_get_monitors_cookie_t> cookie) {
    std::vector<RawMonitor> result;
    if (!c || !cookie) {
        return result;
    }
    XReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(c, *cookie, nullptr));
    if (!reply) {
        return result;
    }
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        RawMonitor monitor;
        monitor.name = info->name;
        monitor.primary = info->primary != 0;
        monitor.frame = Rect(info->x, info->y, info->width, info->height);
        if (xcb_randr_monitor_info_outputs_length(info) > 0) {
            // Only the first output is kept, so a monitor spanning several outputs is identified
            // by that one alone.
            monitor.output = xcb_randr_monitor_info_outputs(info)[0];
        }
        result.push_back(monitor);
    }
    return result;
}

std::optional<std::size_t> primaryIndex(const std::vector<RawMonitor>& monitors) {
    if (monitors.empty()) {
        return std::nullopt;
    }
    const auto it =
        std::find_if(monitors.begin(), monitors.end(), [](const RawMonitor& m) { return m.primary; });
    // With no monitor flagged primary, the first in the server's order serves as primary.
    return it == monitors.end() ? 0 : static_cast<std::size_t>(it - monitors.begin());
}

Point globalOrigin(const std::vector<RawMonitor>& monitors) {
    const auto primary = primaryIndex(monitors);
    return primary ? monitors[*primary].frame.origin : Point{};
}

std::vector<Monitor> arrange(const std::vector<RawMonitor>& monitors, const std::vector<std::string>& names,
                             std::uint16_t rootWidth, std::uint16_t rootHeight) {
    const auto primary = primaryIndex(monitors);
    if (!primary) {
        const Rect root(0, 0, rootWidth, rootHeight);
        // Without monitors the whole root window is one display with id 1, at (0, 0) in both
        // spaces.
        return {Monitor{1, "screen", root, root, true}};
    }
    const Point origin = monitors[*primary].frame.origin;
    std::vector<Monitor> result;
    result.reserve(monitors.size());
    auto add = [&](std::size_t i) {
        const RawMonitor& raw = monitors[i];
        Monitor monitor;
        // The fallback uses the server's list index, not the position in the result: the third
        // monitor without outputs gets 3 even though the primary moves to the front.
        monitor.id = raw.output.value_or(static_cast<std::uint32_t>(i + 1));
        // A missing name becomes empty rather than shifting the names of later monitors.
        monitor.name = i < names.size() ? names[i] : std::string();
        monitor.rootFrame = raw.frame;
        // Example: a primary at root (1920, 0) and another at (0, 0) give frames at (0, 0) and
        // (-1920, 0).
        monitor.frame = Rect(raw.frame.origin.x - origin.x, raw.frame.origin.y - origin.y,
                             raw.frame.size.width, raw.frame.size.height);
        monitor.isPrimary = i == *primary;
        result.push_back(std::move(monitor));
    };
    add(*primary);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (i != *primary) {
            add(i);
        }
    }
    return result;
}

std::vector<Monitor> monitors(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return {};
    }
    const auto raw = takeMonitors(c, requestMonitors(connection));
    // Names of all monitors in one batch.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(raw.size());
    for (const RawMonitor& monitor : raw) {
        // All name requests are sent before any reply is read, so the lookups share one round
        // trip.
        cookies.push_back(xcb_get_atom_name(c, monitor.name));
    }
    std::vector<std::string> names;
    names.reserve(raw.size());
    for (const auto& cookie : cookies) {
        XReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        // A failed lookup still pushes an empty name, keeping names index-aligned with raw as
        // arrange requires.
        names.push_back(reply ? toValidUtf8(std::string_view(
                                    xcb_get_atom_name_name(reply.get()),
                                    static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))))
                              : std::string());
    }
    return arrange(raw, names, connection.screenWidth(), connection.screenHeight());
}

std::optional<Point> pointerLocation(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return std::nullopt;
    }
    // Both requests are sent before either reply is awaited, saving a round trip.
    const auto monitorsCookie = requestMonitors(connection);
    const auto pointerCookie = xcb_query_pointer(c, connection.root());
    const Point origin = globalOrigin(takeMonitors(c, monitorsCookie));
    XReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, pointerCookie, nullptr));
    // same_screen false means the pointer is on another screen, whose root coordinates do not
    // belong to this space.
    if (!reply || !reply->same_screen) {
        return std::nullopt;
    }
    return Point{reply->root_x - origin.x, reply->root_y - origin.y};
}

} // namespace paneprobe::Displays
