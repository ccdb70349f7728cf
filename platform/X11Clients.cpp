/*
 * Reads client windows, the active window and window icons from the X server. managedClientWindows
 * copies each non-override-redirect window of a snapshot taken with client details into a
 * ClientWindow record. windowIcons sends every _NET_WM_ICON request before taking any reply, then
 * largestIcon picks the biggest well-formed image from each value; windowIcon is the one-window
 * case.
 */
#include "platform/X11Clients.h"

#include "platform/XProperties.h"
#include "platform/XWindowReader.h"

#include <cstring>

namespace paneprobe::X11Clients {

namespace {

// Icons are read up to 4 MiB (a 1024 × 1024 image); larger values are cut
// and their cut images dropped as malformed.
constexpr std::uint32_t kIconLongs = 1u << 20;

} // namespace

std::vector<ClientWindow> managedClientWindows(XConnection& connection) {
    const WindowSnapshot snapshot = XWindowReader::read(connection, {.clientDetails = true, .only = std::nullopt});
    std::vector<ClientWindow> result;
    for (const RawWindow& raw : snapshot.windows) {
        // Without a window manager, every mapped top-level window that is not
        // override-redirect is a client of its own.
        if (raw.overrideRedirect) {
            continue;
        }
        const WindowFacts facts = XWindowReader::parse(raw, connection.atoms(), snapshot.origin, snapshot.hostName);
        ClientWindow client;
        client.window = facts.id;
        client.pid = facts.pid;
        client.instanceName = facts.instanceName;
        client.className = facts.className;
        client.title = facts.title;
        client.frame = facts.frame;
        client.types = facts.types;
        client.type = facts.effectiveType();
        client.skipTaskbar = facts.states.skipTaskbar;
        client.acceptsDelete = facts.acceptsDelete;
        client.isOnScreen = facts.isOnScreen();
        // Only kept windows are counted, so orders run 0, 1, 2 in snapshot order, with no gaps for
        // skipped ones.
        client.stackOrder = static_cast<std::int64_t>(result.size());
        result.push_back(std::move(client));
    }
    return result;
}

std::optional<std::uint32_t> activeWindow(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return std::nullopt;
    }
    const XProperty property = XProperties::take(
        c, XProperties::request(c, connection.root(), connection.atom(XAtom::NET_ACTIVE_WINDOW), 1));
    const auto window = XProperties::first32(property, XCB_ATOM_WINDOW);
    // A missing property, a wrong type or the value None all mean there is no active window.
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

QImage largestIcon(const std::uint32_t* values, std::size_t count) {
    std::size_t bestOffset = 0;
    std::uint64_t bestWidth = 0;
    std::uint64_t bestHeight = 0;
    std::size_t i = 0;
    // The value is a run of width, height, then width × height pixels. For count 10 holding 2, 2,
    // four pixels, 1, 1, one pixel: the 2 × 2 image starts at offset 2, the next header sits at 6,
    // then one value remains and the loop ends.
    while (count - i >= 2) {
        const std::uint64_t width = values[i];
        const std::uint64_t height = values[i + 1];
        // The 0xFFFF bound keeps sizes within int; a product larger than the values left after the
        // header stops the scan, so i never passes count.
        if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || width * height > count - i - 2) {
            break; // the rest is malformed or cut
        }
        // The comparison is strictly larger, so among equal areas the first image wins.
        if (width * height > bestWidth * bestHeight) {
            bestOffset = i + 2;
            bestWidth = width;
            bestHeight = height;
        }
        i += 2 + static_cast<std::size_t>(width * height);
    }
    if (bestWidth == 0) {
        return {};
    }
    QImage image(static_cast<int>(bestWidth), static_cast<int>(bestHeight), QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    for (std::uint64_t y = 0; y < bestHeight; ++y) {
        // Each pixel is one 32-bit word copied whole into the ARGB32 row, width × 4 bytes per
        // line.
        std::memcpy(image.scanLine(static_cast<int>(y)), values + bestOffset + y * bestWidth, bestWidth * 4);
    }
    return image;
}

std::vector<QImage> windowIcons(const std::vector<std::uint32_t>& windows, XConnection& connection) {
    std::vector<QImage> icons(windows.size());
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return icons;
    }
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const std::uint32_t window : windows) {
        cookies.push_back(XProperties::request(c, window, connection.atom(XAtom::NET_WM_ICON), kIconLongs));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto values = XProperties::values32(XProperties::take(c, cookies[i]), XCB_ATOM_CARDINAL);
        // A window with no icon, or with only malformed ones, gets a null image at its index.
        icons[i] = largestIcon(values.data(), values.size());
    }
    return icons;
}

QImage windowIcon(std::uint32_t window, XConnection& connection) {
    return windowIcons({window}, connection).front();
}

} // namespace paneprobe::X11Clients
