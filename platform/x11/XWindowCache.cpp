/*
 * Keeps what earlier reads learnt about each window until an event says it may be stale. apply
 * drops the touched facts as events arrive. For each read, startRead clears every used mark, the
 * reader marks each entry it reaches through entry(), and forgetUnused then erases the unmarked
 * entries and deselects their events.
 */
#include "platform/x11/XWindowCache.h"

#include <algorithm>

namespace paneprobe {

// Linear search over the few properties; the pointer lives only until setProperty grows the vector
// or apply erases from it.
const XProperty* XWindowCache::Entry::property(xcb_atom_t atom) const {
    const auto it = std::find_if(properties.begin(), properties.end(),
                                 [atom](const auto& property) { return property.first == atom; });
    return it == properties.end() ? nullptr : &it->second;
}

// Overwrites an existing value, so each atom appears at most once per entry.
void XWindowCache::Entry::setProperty(xcb_atom_t atom, XProperty value) {
    const auto it = std::find_if(properties.begin(), properties.end(),
                                 [atom](const auto& property) { return property.first == atom; });
    if (it != properties.end()) {
        it->second = std::move(value);
    } else {
        properties.emplace_back(atom, std::move(value));
    }
}

XWindowCache::Entry* XWindowCache::find(xcb_window_t window) {
    const auto it = entries_.find(window);
    return it == entries_.end() ? nullptr : &it->second;
}

// operator[] default-constructs a missing entry, so this always creates one; use find to test
// presence.
XWindowCache::Entry& XWindowCache::entry(xcb_window_t window) {
    return entries_[window];
}

void XWindowCache::apply(const xcb_generic_event_t& event) {
    // A structure event reaches us twice: on the window itself and on its
    // parent. The window's geometry and the parent's list of children (whose
    // order is the stacking order) may have changed.
    auto changed = [this](xcb_window_t parent, xcb_window_t window) {
        if (Entry* entry = find(window)) {
            entry->geometry.reset();
        }
        // When the event arrives on the window itself, event equals window, so only its geometry
        // is dropped.
        if (parent != window) {
            if (Entry* entry = find(parent)) {
                entry->children.reset();
                entry->clients.reset();
            }
        }
    };
    // Masking the top bit treats a SendEvent copy like a real event.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (Entry* entry = find(e.window)) {
            // Dropping the atom makes the next read ask the server for it again.
            std::erase_if(entry->properties, [&e](const auto& property) { return property.first == e.atom; });
        }
        if (e.atom == wmState_) {
            // A window became a client or stopped being one; rare enough to
            // look at every frame again.
            for (auto& [window, entry] : entries_) {
                entry.clients.reset();
            }
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        changed(e.event, e.window);
        break;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_gravity_notify_event_t&>(event);
        changed(e.event, e.window);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        changed(e.event, e.window);
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        changed(e.event, e.window);
        break;
    }
    case XCB_CREATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        changed(e.parent, e.window);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        changed(e.event, e.window);
        // changed runs first, so the parent's children and clients are dropped before the window's
        // entry is erased.
        entries_.erase(e.window);
        break;
    }
    default:
        break; // map state is never kept; errors of our own requests say nothing new
    }
}

void XWindowCache::startRead() {
    for (auto& [window, entry] : entries_) {
        entry.used = false;
    }
}

void XWindowCache::forgetUnused(xcb_connection_t* c) {
    // An event mask of zero deselects every event on the window.
    const std::uint32_t none = 0;
    std::erase_if(entries_, [&](const auto& item) {
        const auto& [window, entry] = item;
        if (entry.used) {
            return false;
        }
        // Only windows that had kEvents selected are deselected; with a null connection the
        // entries are just erased.
        if (entry.watched && c) {
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
        }
        return true;
    });
}

} // namespace paneprobe
