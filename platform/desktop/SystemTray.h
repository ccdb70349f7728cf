#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>

class QSocketNotifier;

namespace paneprobe {

// The colours a tray host asks its icons to use (_NET_SYSTEM_TRAY_COLORS of
// the freedesktop system tray), in the property's order.
struct TrayColors {
    QColor foreground;
    QColor error;
    QColor warning;
    QColor success;

    bool operator==(const TrayColors&) const = default;
};

// The property's value: twelve CARDINALs, the red, green and blue of each
// colour as 16-bit values. Absent when fewer are given; more are ignored.
std::optional<TrayColors> parseTrayColors(std::span<const std::uint32_t> values);

// Watches the system tray host of the default screen, the owner of the
// _NET_SYSTEM_TRAY_S<n> selection, on a connection of its own: hosts that
// start, end, or change their colours. Main thread only.
class SystemTray : public QObject {
    Q_OBJECT

  public:
    static SystemTray& shared();

    bool hasHost() const { return owner_ != XCB_WINDOW_NONE; }
    // The host's colours, when it publishes them.
    const std::optional<TrayColors>& colors() const { return colors_; }

  signals:
    // A host came or went, or changed its colours.
    void changed();

  private:
    SystemTray();
    void refresh();
    void readEvents();
    // Reads the events that have arrived; whether one concerns the host.
    bool drainEvents();

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t colorsAtom_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::optional<TrayColors> colors_;
    // Gone with the application object, which owns it.
    QPointer<QSocketNotifier> notifier_;
};

} // namespace paneprobe
