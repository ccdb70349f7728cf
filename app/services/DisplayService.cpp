/*
 * Turns the monitors read from the X server into DisplayInfo records in the same order, adding a
 * scale taken from the Qt screen that matches each monitor. It also reads the live pointer
 * position. pointerOverride is shared state that this file only defines; neither function reads
 * it.
 */
#include "app/services/DisplayService.h"

#include "platform/x11/Displays.h"

#include <QGuiApplication>
#include <QScreen>

namespace paneprobe::DisplayService {

std::optional<Point> pointerOverride;

namespace {

// The device pixel ratio of the Qt screen showing this monitor: matched by
// name (Qt names its screens after the RandR monitors), else by geometry.
double scaleOf(const Monitor& monitor) {
    // Qt lists screens only for a GUI application, so a core application or none at all gets scale
    // 1.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return 1.0;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QString name = QString::fromStdString(monitor.name);
    for (QScreen* screen : screens) {
        if (screen->name() == name) {
            return screen->devicePixelRatio();
        }
    }
    // The root frame is cut to whole pixels here, so a fractional monitor frame never matches by
    // geometry and falls through to 1.
    const QRect frame(
        static_cast<int>(monitor.rootFrame.origin.x), static_cast<int>(monitor.rootFrame.origin.y),
        static_cast<int>(monitor.rootFrame.size.width), static_cast<int>(monitor.rootFrame.size.height));
    for (QScreen* screen : screens) {
        if (screen->geometry() == frame) {
            return screen->devicePixelRatio();
        }
    }
    return 1.0;
}

} // namespace

std::vector<DisplayInfo> displays() {
    std::vector<DisplayInfo> result;
    for (const Monitor& monitor : Displays::monitors()) {
        result.push_back(
            DisplayInfo{monitor.id, monitor.name, monitor.frame, scaleOf(monitor), monitor.isPrimary});
    }
    return result;
}

Point mouseLocation() {
    return Displays::pointerLocation().value_or(Point{});
}

} // namespace paneprobe::DisplayService
