#pragma once

#include "platform/x11/XProperties.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace paneprobe {

// A window's place in its parent: GetGeometry's answer.
struct WindowGeometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t border = 0;
};

// What the window-list reader learnt about windows in earlier reads on one
// connection, kept only while it cannot have changed unseen: each window
// kept here has structure, substructure and property events selected before
// anything about it was asked, and every such event drops what it touches.
// Map state and override-redirect (which changes without an event) are
// never kept; the reader asks for them every time.
class XWindowCache {
  public:
    static constexpr std::uint32_t kEvents =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

    struct Entry {
        // kEvents has been selected on the window.
        bool watched = false;
        // Asked for or listed in the read under way.
        bool used = false;
        std::optional<WindowGeometry> geometry;
        // QueryTree's children, bottom to top.
        std::optional<std::vector<xcb_window_t>> children;
        // For a frame: its client windows (itself or its children) as the
        // last read found them. Dropped with the children and whenever any
        // window's WM_STATE changes.
        std::optional<std::vector<xcb_window_t>> clients;
        // The clients were found by looking at the WM_STATE of the windows
        // inside, which stay watched while the frame's clients are kept.
        bool searched = false;
        // The properties read so far; few per window.
        std::vector<std::pair<xcb_atom_t, XProperty>> properties;

        const XProperty* property(xcb_atom_t atom) const;
        void setProperty(xcb_atom_t atom, XProperty value);
    };

    explicit XWindowCache(xcb_atom_t wmState) : wmState_(wmState) {}

    // Drops what an event says may have changed; anything else is ignored.
    void apply(const xcb_generic_event_t& event);

    Entry* find(xcb_window_t window);
    // The window's entry, a new empty one when it has none.
    Entry& entry(xcb_window_t window);
    // Clears every entry's used mark.
    void startRead();
    // Forgets the windows the last read did not use, and stops their events.
    void forgetUnused(xcb_connection_t* c);
    void clear() {
        entries_.clear();
        tops_.clear();
    }

    // The root's children at the last read: their attributes are asked for
    // together with the root's tree, saving a round when nothing changed.
    const std::vector<xcb_window_t>& tops() const { return tops_; }
    void setTops(std::vector<xcb_window_t> tops) { tops_ = std::move(tops); }

    std::size_t size() const { return entries_.size(); }

  private:
    xcb_atom_t wmState_;
    std::unordered_map<xcb_window_t, Entry> entries_;
    std::vector<xcb_window_t> tops_;
};

} // namespace paneprobe
