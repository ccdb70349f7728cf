#pragma once

#include "platform/x11/XConnection.h"

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace paneprobe {

// Images of windows as the screen shows them, read back from the X server.
namespace WindowFrames {

// The window manager's frame around a client window, with its title bar and
// borders, and where the client lies inside it.
struct FrameImage {
    // The whole frame; what lies off the screen stays transparent.
    QImage image;
    // The client's top-left corner in the image.
    QPoint clientOffset;
};

// Absent when the window has no frame (it is a child of the root window:
// override-redirect, or no window manager runs), when nothing of the frame
// is on the screen, or when it cannot be read.
std::optional<FrameImage> frameImage(xcb_window_t client, XConnection& connection = XConnection::shared());

// A ZPixmap image of 32 bits per pixel with the usual red, green and blue
// masks, in the server's byte order (least significant byte first), as a
// QImage: depth 24 opaque, depth 32 with its premultiplied alpha. Null for
// other formats or too few bytes.
QImage fromZPixmap(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t depth,
                   std::uint8_t bitsPerPixel, bool lsbFirst);

} // namespace WindowFrames

} // namespace paneprobe
