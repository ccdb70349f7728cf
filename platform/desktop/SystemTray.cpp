// The system tray host as X11 shows it: the owner of the tray selection and
// the colours it publishes, followed through events on our own connection.
#include "platform/desktop/SystemTray.h"

#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <string>

namespace paneprobe {

std::optional<TrayColors> parseTrayColors(std::span<const std::uint32_t> values) {
    if (values.size() < 12)
        return std::nullopt;
    // Only the low 16 bits of each CARDINAL carry the component.
    auto colour = [&values](std::size_t first) {
        return QColor::fromRgba64(static_cast<quint16>(values[first]),
                                  static_cast<quint16>(values[first + 1]),
                                  static_cast<quint16>(values[first + 2]));
    };
    return TrayColors{colour(0), colour(3), colour(6), colour(9)};
}

namespace {

xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

SystemTray& SystemTray::shared() {
    // Kept for the whole process.
    static SystemTray* tray = new SystemTray;
    return *tray;
}

SystemTray::SystemTray() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    root_ = screens.data->root;
    selection_ = intern(c_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    colorsAtom_ = intern(c_, "_NET_SYSTEM_TRAY_COLORS");
    manager_ = intern(c_, "MANAGER");
    // A new host announces itself with a MANAGER message to the root, sent
    // with the structure-notify mask.
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &rootMask);
    refresh();
    if (QCoreApplication::instance()) {
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read,
                                        QCoreApplication::instance());
        connect(notifier_, &QSocketNotifier::activated, this, &SystemTray::readEvents);
        readEvents();
    }
}

void SystemTray::refresh() {
    if (xcb_connection_has_error(c_))
        return;
    XReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr));
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    // Watched before its colours are read, so no later change goes unseen.
    // An owner that is already gone answers with an error, which is ignored.
    if (owner != XCB_WINDOW_NONE && owner != owner_) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, owner, XCB_CW_EVENT_MASK, &mask);
    }
    std::optional<TrayColors> colors;
    if (owner != XCB_WINDOW_NONE) {
        XReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, owner, colorsAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr));
        if (property && property->format == 32) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
            colors = parseTrayColors(
                {values, static_cast<std::size_t>(xcb_get_property_value_length(property.get()) / 4)});
        }
    }
    if (owner == owner_ && colors == colors_)
        return;
    owner_ = owner;
    colors_ = colors;
    emit changed();
}

void SystemTray::readEvents() {
    // Waiting for a reply in refresh() may queue more events, which the
    // socket no longer announces: read until none is left.
    while (!xcb_connection_has_error(c_) && drainEvents())
        refresh();
    if (xcb_connection_has_error(c_)) {
        // The display is gone: nothing more will come.
        delete notifier_;
    }
}

bool SystemTray::drainEvents() {
    bool affected = false;
    while (XReply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            affected |= message->type == manager_ && message->data.data32[1] == selection_;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            affected |= notify->window == owner_ && notify->atom == colorsAtom_;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            affected |= reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == owner_;
            break;
        default:
            break;
        }
    }
    return affected;
}

} // namespace paneprobe
