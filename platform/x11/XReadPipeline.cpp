/*
 * Reads the replies of the window-list reader's pipelined requests and subscribes windows to
 * change events. Each take function blocks on its cookie and answers nullopt when no reply came.
 */
#include "platform/x11/XReadPipeline.h"

namespace paneprobe::XWindowReader {

std::optional<Geometry> takeGeometry(xcb_connection_t* c, xcb_get_geometry_cookie_t cookie) {
    XReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return Geometry{reply->x, reply->y, reply->width, reply->height, reply->border_width};
}

// The children arrive in the server's stacking order, bottom first, and are copied out before the
// reply is released.
std::optional<std::vector<xcb_window_t>> treeChildren(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    XReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()));
}

std::optional<xcb_window_t> treeParent(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    XReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return reply->parent;
}

// Selects events at most once per entry: the watched flag prevents repeated requests, and without
// an entry nothing is selected. The request replaces any event mask this connection set on that
// window, and because it is unchecked, any error is not reported here.
void watch(xcb_connection_t* c, xcb_window_t window, CacheEntry* known) {
    if (known && !known->watched) {
        const std::uint32_t mask = XWindowCache::kEvents;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        known->watched = true;
    }
}

} // namespace paneprobe::XWindowReader
