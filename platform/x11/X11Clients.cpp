/*
 * Lists managed client windows and reads their _NET_WM_ICON images from the X server.
 * managedClientWindows takes a snapshot through XWindowReader, parses each window, and hands the
 * facts to clientWindows, which drops override-redirect windows and numbers the rest by position.
 * A per-thread cache keeps the last list for a connection for callers that accept a bounded age.
 * The icon helpers walk the CARDINAL array of width, height and pixel runs, either collecting
 * every well-formed image or picking the one with the most pixels, and windowIcons sends all
 * property requests before reading any reply.
 */
#include "platform/x11/X11Clients.h"

#include "platform/x11/XProperties.h"
#include "platform/x11/XWindowReader.h"

#include <cstring>

namespace paneprobe::X11Clients {

namespace {

// Icons are read up to 4 MiB (a 1024 × 1024 image); larger values are cut
// and their cut images dropped as malformed.
constexpr std::uint32_t kIconLongs = 1u << 20;

} // namespace

std::vector<ClientWindow> managedClientWindows(XConnection& connection) {
    const WindowSnapshot snapshot =
        XWindowReader::read(connection, {.clientDetails = true, .only = std::nullopt});
    std::vector<WindowFacts> listed;
    listed.reserve(snapshot.windows.size());
    for (const RawWindow& raw : snapshot.windows) {
        // Every window is parsed against the snapshot's origin and host name, so all facts share
        // one coordinate space and one notion of the local host.
        listed.push_back(XWindowReader::parse(raw, connection.atoms(), snapshot.origin, snapshot.hostName));
    }
    return clientWindows(listed);
}

std::vector<ClientWindow> clientWindows(const std::vector<WindowFacts>& listed) {
    std::vector<ClientWindow> result;
    for (const WindowFacts& facts : listed) {
        // Override-redirect windows are not managed by the window manager, so they are left out.
        if (facts.overrideRedirect) {
            continue;
        }
        ClientWindow client;
        client.window = facts.id;
        client.pid = facts.pid;
        client.pidClaimed = facts.pidClaimed;
        client.instanceName = facts.instanceName;
        client.className = facts.className;
        client.title = facts.title;
        client.frame = facts.frame;
        client.types = facts.types;
        client.type = facts.effectiveType();
        client.skipTaskbar = facts.states.skipTaskbar;
        client.acceptsDelete = facts.acceptsDelete;
        client.isOnScreen = facts.isOnScreen();
        // stackOrder counts only kept windows in snapshot order, so it runs 0, 1, 2 without gaps
        // even where override-redirect windows sat between them.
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
    // Only a WINDOW-typed first value counts, and None is treated as no active window.
    const auto window = XProperties::first32(property, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

namespace {

struct RecentClients {
    const XConnection* connection = nullptr;
    std::chrono::steady_clock::time_point time;
    std::vector<ClientWindow> clients;
};

// Per thread, as connections are.
thread_local RecentClients recent;

} // namespace

void rememberClientWindows(const XConnection& connection, std::vector<ClientWindow> clients) {
    // Replaces any earlier entry, so each thread keeps only the last list it stored, for one
    // connection.
    recent = {&connection, std::chrono::steady_clock::now(), std::move(clients)};
}

std::optional<std::vector<ClientWindow>> recentClientWindows(const XConnection& connection,
                                                             std::chrono::milliseconds maxAge) {
    // The connection is matched by address; with maxAge 500 ms, a list stored 600 ms ago misses.
    if (recent.connection != &connection || std::chrono::steady_clock::now() - recent.time > maxAge) {
        return std::nullopt;
    }
    // Returns a copy, so callers can change it without touching the cache.
    return recent.clients;
}

namespace {

// Calls found(offset, width, height) for each well-formed image of the value.
template <class Found> void forEachIcon(const std::uint32_t* values, std::size_t count, Found found) {
    std::size_t i = 0;
    // Each step advances i by at most what remains, so i never passes count and count - i cannot
    // underflow; two words are needed for width and height.
    while (count - i >= 2) {
        const std::uint64_t width = values[i];
        const std::uint64_t height = values[i + 1];
        // Both sides are capped at 0xFFFF in 64 bits, so width * height cannot overflow. Example:
        // with 20 values starting 3, 3, nine pixels fit in the 18 left and the next image starts
        // at 11; if it then says 4, 4, sixteen pixels exceed the 7 left and the walk stops.
        if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF ||
            width * height > count - i - 2) {
            break; // the rest is malformed or cut
        }
        found(i + 2, width, height);
        i += 2 + static_cast<std::size_t>(width * height);
    }
}

QImage imageAt(const std::uint32_t* values, std::size_t offset, std::uint64_t width, std::uint64_t height) {
    // Each 32-bit value becomes one ARGB32 pixel; a null image, as when the allocation fails, is
    // passed on as null.
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    for (std::uint64_t y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(static_cast<int>(y)), values + offset + y * width, width * 4);
    }
    return image;
}

std::vector<std::uint32_t> iconValue(std::uint32_t window, XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return {};
    }
    // The request is capped at kIconLongs, so a longer array arrives cut and forEachIcon stops at
    // the cut image.
    const auto cookie = XProperties::request(c, window, connection.atom(XAtom::NET_WM_ICON), kIconLongs);
    return XProperties::values32(XProperties::take(c, cookie), XCB_ATOM_CARDINAL);
}

} // namespace

std::vector<QImage> iconImages(const std::uint32_t* values, std::size_t count) {
    std::vector<QImage> images;
    forEachIcon(values, count, [&](std::size_t offset, std::uint64_t width, std::uint64_t height) {
        if (QImage image = imageAt(values, offset, width, height); !image.isNull()) {
            images.push_back(std::move(image));
        }
    });
    return images;
}

std::vector<QImage> windowIconImages(std::uint32_t window, XConnection& connection) {
    const auto values = iconValue(window, connection);
    return iconImages(values.data(), values.size());
}

QImage largestIcon(const std::uint32_t* values, std::size_t count) {
    std::size_t bestOffset = 0;
    std::uint64_t bestWidth = 0;
    std::uint64_t bestHeight = 0;
    forEachIcon(values, count, [&](std::size_t offset, std::uint64_t width, std::uint64_t height) {
        // A strict comparison keeps the first of equally large images.
        if (width * height > bestWidth * bestHeight) {
            bestOffset = offset;
            bestWidth = width;
            bestHeight = height;
        }
    });
    // A width of 0 means no well-formed image was found.
    if (bestWidth == 0) {
        return {};
    }
    return imageAt(values, bestOffset, bestWidth, bestHeight);
}

std::vector<QImage> windowIcons(const std::vector<std::uint32_t>& windows, XConnection& connection) {
    // One entry per window, left null where no icon can be read, so positions match the input.
    std::vector<QImage> icons(windows.size());
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return icons;
    }
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    // All requests are sent before the first reply is taken, so the windows share one round trip
    // instead of one each.
    for (const std::uint32_t window : windows) {
        cookies.push_back(XProperties::request(c, window, connection.atom(XAtom::NET_WM_ICON), kIconLongs));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto values = XProperties::values32(XProperties::take(c, cookies[i]), XCB_ATOM_CARDINAL);
        icons[i] = largestIcon(values.data(), values.size());
    }
    return icons;
}

QImage windowIcon(std::uint32_t window, XConnection& connection) {
    // windowIcons returns one entry per window, so front exists here.
    return windowIcons({window}, connection).front();
}

} // namespace paneprobe::X11Clients
