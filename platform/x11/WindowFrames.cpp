/*
 * Captures a client window's window-manager frame as an image. frameImage climbs the window tree
 * to the root's child, reads that frame's geometry and position with requests sent together,
 * fetches only the on-screen part with GetImage, converts the bytes through fromZPixmap, and
 * paints them into a transparent image sized like the whole frame, along with where the client
 * lies inside it.
 */
#include "platform/x11/WindowFrames.h"

#include <QPainter>
#include <QRect>

#include <cstring>

namespace paneprobe::WindowFrames {

namespace {

std::optional<xcb_window_t> parentOf(xcb_connection_t* c, xcb_window_t window) {
    // Each call waits for its reply; a failed reply, such as for a destroyed window, gives absent.
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    return tree->parent;
}

// Looks up the server's pixmap format for the depth; 0 when none is listed, which makes
// fromZPixmap reject the image.
std::uint8_t bitsPerPixel(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    return 0;
}

} // namespace

QImage fromZPixmap(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t depth,
                   std::uint8_t bitsPerPixel, bool lsbFirst) {
    // 32-bit pixels fill whole scanlines, so no padding lies between rows.
    if (bitsPerPixel != 32 || !lsbFirst || (depth != 24 && depth != 32) || width <= 0 || height <= 0 ||
        length < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        std::memcpy(line, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                    static_cast<std::size_t>(width) * 4);
        if (depth == 24) {
            // At depth 24 the top byte carries no alpha, so it is forced to opaque.
            for (int x = 0; x < width; ++x)
                line[x] |= 0xff000000u;
        }
    }
    return image;
}

std::optional<FrameImage> frameImage(xcb_window_t client, XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = connection.root();

    // The frame is the ancestor that is a child of the root.
    std::optional<xcb_window_t> parent = parentOf(c, client);
    // A client whose parent is the root has no frame to capture.
    if (!parent || *parent == root || *parent == XCB_WINDOW_NONE)
        return std::nullopt;
    xcb_window_t frame = *parent;
    // Climbs until the parent is the root; the last window below the root is the frame. A failed
    // query on the way gives absent.
    for (;;) {
        parent = parentOf(c, frame);
        if (!parent || *parent == XCB_WINDOW_NONE)
            return std::nullopt;
        if (*parent == root)
            break;
        frame = *parent;
    }

    // The three requests go out before any reply is awaited, so they share one round trip.
    const auto geometryCookie = xcb_get_geometry(c, frame);
    const auto frameCookie = xcb_translate_coordinates(c, frame, root, 0, 0);
    const auto clientCookie = xcb_translate_coordinates(c, client, frame, 0, 0);
    XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XReply<xcb_translate_coordinates_reply_t> framePosition(
        xcb_translate_coordinates_reply(c, frameCookie, nullptr));
    XReply<xcb_translate_coordinates_reply_t> clientPosition(
        xcb_translate_coordinates_reply(c, clientCookie, nullptr));
    if (!geometry || !framePosition || !clientPosition || geometry->width == 0 || geometry->height == 0)
        return std::nullopt;

    // The server answers only for the part of a window that lies on the screen.
    const QRect onRoot(framePosition->dst_x, framePosition->dst_y, geometry->width, geometry->height);
    // Example: a 400 × 300 frame at (-100, 50) on a 1920 × 1080 screen gives visible (0, 50, 300,
    // 300) and inFrame (100, 0).
    const QRect visible =
        onRoot.intersected(QRect(0, 0, connection.screenWidth(), connection.screenHeight()));
    if (visible.isEmpty())
        return std::nullopt;
    const QPoint inFrame = visible.topLeft() - onRoot.topLeft();
    XReply<xcb_get_image_reply_t> pixels(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, static_cast<std::int16_t>(inFrame.x()),
                      static_cast<std::int16_t>(inFrame.y()), static_cast<std::uint16_t>(visible.width()),
                      static_cast<std::uint16_t>(visible.height()), ~0u),
        nullptr));
    if (!pixels)
        return std::nullopt;
    // The depth comes from the reply, its bits per pixel from the server's format table, and the
    // byte order from the connection setup.
    const QImage part = fromZPixmap(
        xcb_get_image_data(pixels.get()), static_cast<std::size_t>(xcb_get_image_data_length(pixels.get())),
        visible.width(), visible.height(), pixels->depth, bitsPerPixel(c, pixels->depth),
        xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST);
    if (part.isNull())
        return std::nullopt;

    // clientOffset translates the client's origin into frame coordinates, so it counts the whole
    // frame, including any part off the screen.
    FrameImage result{QImage(onRoot.size(), QImage::Format_ARGB32_Premultiplied),
                      QPoint(clientPosition->dst_x, clientPosition->dst_y)};
    result.image.fill(Qt::transparent);
    QPainter painter(&result.image);
    // Source composition copies the part's pixels and alpha as they are instead of blending them
    // over the transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(inFrame, part);
    painter.end();
    return result;
}

} // namespace paneprobe::WindowFrames
