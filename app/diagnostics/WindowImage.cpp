#include "app/diagnostics/WindowImage.h"

#include "platform/x11/WindowFrames.h"
#include "platform/x11/XOverlays.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

namespace paneprobe {

namespace {

// The window's own drawing in device pixels; what lies outside its shape
// (a shaped overlay without a compositor) is transparent.
QImage ownRendering(QWidget* window) {
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = image.devicePixelRatio();
    image.setDevicePixelRatio(1);
    const QRegion mask = window->mask();
    if (!image.isNull() && !mask.isEmpty()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.scale(ratio, ratio);
        painter.setClipRegion(QRegion(window->rect()).subtracted(mask));
        painter.fillRect(window->rect(), Qt::transparent);
    }
    return image;
}

} // namespace

QImage windowImage(QWidget* window) {
    if (!window || !window->isWindow())
        return {};
    QImage own = ownRendering(window);
    if (own.isNull() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return own;
    // What Qt asked of the server (a new size, a raise) has been done.
    XOverlays::sync();
    std::optional<WindowFrames::FrameImage> frame =
        WindowFrames::frameImage(static_cast<xcb_window_t>(window->winId()));
    if (!frame)
        return own;
    QPainter painter(&frame->image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(frame->clientOffset, own);
    painter.end();
    return frame->image;
}

} // namespace paneprobe
