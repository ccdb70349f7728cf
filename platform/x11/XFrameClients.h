// Finding the windows to list among the root's children: the top-level
// windows, and the clients the window manager's frames hold.
#pragma once

#include "platform/x11/XReadPipeline.h"
#include "platform/x11/XWindowReader.h"

#include <optional>
#include <vector>

namespace paneprobe::XWindowReader {

// Frames nest clients at most this deep (KWin: frame, wrapper, client).
constexpr int kMaxDepth = 4;

// One child of the root and what the reads found in and about it.
struct TopLevel {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<xcb_get_window_attributes_cookie_t> attributesCookie;
    std::optional<xcb_query_tree_cookie_t> treeCookie;
    std::optional<xcb_get_geometry_cookie_t> geometryCookie;
    // What the cache knows of it; null when nothing is kept.
    CacheEntry* known = nullptr;
    // What this read asked about it.
    CacheEntry fresh;
    bool exists = false;
    bool overrideRedirect = false;
    bool viewable = false;
    bool inputOutput = false;
    // Relative to the root, which is its parent.
    Geometry geometry;
    std::vector<xcb_window_t> children;
};

// Where a listed window sits, known before its facts are read.
struct Placement {
    xcb_window_t frame = XCB_WINDOW_NONE;
    bool managed = false;
    // A reparented client is as viewable as its frame (the window manager
    // unmaps the frame to hide it) and never override-redirect.
    bool viewable = false;
    bool overrideRedirect = false;
};

// A window to list, found in the tree.
struct Candidate {
    TopLevel* top = nullptr;
    xcb_window_t client = XCB_WINDOW_NONE;
    Placement placement;
    // A child of the top-level window (or the window itself): its position
    // follows from the two geometries. Deeper clients are translated.
    bool nearTop = true;
    // Named by the window manager's client list, which a search does not
    // second-guess (a frame on another desktop is unmapped).
    bool fromClientList = false;
    // Its WM_STATE is Iconic.
    bool iconic = false;
};

bool isManagedState(const XProperty& property, const AtomTable& atoms);
bool isIconicState(const XProperty& property, const AtomTable& atoms);

// Whether the top holds the client as a window manager's frame does: the top
// is not override-redirect, is mapped (or its client is iconic), and another
// client made it. Anyone may reparent a window into any other and write its
// WM_STATE; only what the server recorded of the two windows tells a frame.
bool holdsAsFrame(const TopLevel& top, xcb_window_t client, bool iconic, std::uint32_t idMask);

// The clients of frames that no client-list entry resolved: the top itself
// when it carries WM_STATE, else its descendants that do, a level at a time.
std::vector<Candidate> findClients(XConnection& connection, const std::vector<TopLevel*>& frames);

// The one window asked for, when it is listed: as the full read lists it,
// except that a managed client is listed whatever its frame is.
std::optional<Candidate> singleCandidate(XConnection& connection, TopLevel& top, xcb_window_t window,
                                         xcb_query_tree_cookie_t treeCookie,
                                         xcb_get_window_attributes_cookie_t attributesCookie,
                                         PropertyCookie wmStateCookie, bool windowManager);

// Reads the root's children and finds the windows to list among them. The
// tree alone decides which windows exist and their order; a client list only
// saves looking for the clients inside the frames it names, and adds no
// request for an id that is not in the tree. Attributes asked for ahead (the
// tops of the last read) come in with the tops; what the cache holds is not
// asked again. Under a window manager (whatever it announces) a top without
// WM_STATE is searched for its clients; one that holds none as a frame does
// (holdsAsFrame) is listed as its own window when it is mapped, as every
// mapped top is without a manager.
std::vector<Candidate> readTops(XConnection& connection, std::vector<TopLevel>& tops,
                                const std::optional<std::vector<xcb_window_t>>& clientList,
                                bool windowManager);

} // namespace paneprobe::XWindowReader
