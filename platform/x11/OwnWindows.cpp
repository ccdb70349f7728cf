/*
 * Decides whether a window ID was allocated by one of this program's X connections, checking the
 * Qt application's connection when Qt runs on X and then the shared connection.
 */
#include "platform/x11/OwnWindows.h"

#include "platform/x11/XConnection.h"

#include <QGuiApplication>

namespace paneprobe::OwnWindows {

namespace {

bool madeBy(xcb_connection_t* c, std::uint32_t window) {
    if (!c)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Clearing the resource ID mask from an ID made by a connection leaves that connection's base,
    // so a match means the window came from it.
    return setup && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace

bool contains(std::uint32_t window) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
            x11 && madeBy(x11->connection(), window))
            return true;
    }
    return madeBy(XConnection::shared().connection(), window);
}

} // namespace paneprobe::OwnWindows
