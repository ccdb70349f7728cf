#include "platform/XWindowReader.h"

#include "platform/Displays.h"
#include "platform/XWindowCache.h"

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace paneprobe {

namespace {

// Read limits in 32-bit units; longer values are cut, never trusted whole.
constexpr std::uint32_t kTextLongs = 16384;
constexpr std::uint32_t kClassLongs = 1024;
constexpr std::uint32_t kAtomListLongs = 64;
constexpr std::uint32_t kClientListLongs = 1u << 16;
// Frames nest clients at most this deep (KWin: frame, wrapper, client).
constexpr int kMaxDepth = 4;
// Windows whose requests are sent before their replies are read. A round of
// a few hundred windows' replies would overflow the socket buffer, and the
// client would then spend its time on partial sends and wake-ups; much
// smaller batches cost a wake-up each (256 measured best from 50 to 1,000).
constexpr std::size_t kBatchWindows = 256;

// ICCCM WM_STATE values.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

using PropertyCookie = xcb_get_property_cookie_t;
using ClientPids = std::unordered_map<std::uint32_t, std::uint32_t>;

using Geometry = WindowGeometry;
using CacheEntry = XWindowCache::Entry;

std::optional<Geometry> takeGeometry(xcb_connection_t* c, xcb_get_geometry_cookie_t cookie) {
    XReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return Geometry{reply->x, reply->y, reply->width, reply->height, reply->border_width};
}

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
    // Its listed windows, bottom to top.
    std::vector<RawWindow> windows;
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
};

bool isManagedState(const XProperty& property, const AtomTable& atoms) {
    const auto state = XProperties::first32(property, atoms[XAtom::WM_STATE]);
    return state && (*state == kNormalState || *state == kIconicState);
}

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

// Pids of all local clients, keyed by their resource-id base.
ClientPids takeClientPids(xcb_connection_t* c, std::optional<xcb_res_query_client_ids_cookie_t> cookie) {
    ClientPids pids;
    if (!cookie) {
        return pids;
    }
    XReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c, *cookie, nullptr));
    if (!reply) {
        return pids;
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        const xcb_res_client_id_value_t* value = it.data;
        if ((value->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(value) >= 1) {
            pids[value->spec.client] = xcb_res_client_id_value_value(value)[0];
        }
    }
    return pids;
}

std::optional<xcb_res_query_client_ids_cookie_t> requestClientPids(XConnection& connection) {
    if (!connection.hasClientIds()) {
        return std::nullopt;
    }
    // Client 0 asks for every client at once, instead of one query per window.
    const xcb_res_client_id_spec_t spec{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection.connection(), 1, &spec);
}

std::optional<std::uint32_t> pidOf(xcb_window_t window, const ClientPids& clientPids, std::uint32_t idMask) {
    const auto pid = clientPids.find(window & ~idMask);
    if (pid == clientPids.end()) {
        return std::nullopt;
    }
    return pid->second;
}

// Whether a window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
// window that exists and names itself in the same property. The root keeps
// the property (and the client list) when the window manager dies, and while
// another replaces it the selection may be owned before the check is set;
// then the tree is read as without a window manager.
bool hasLiveSupportingCheck(xcb_connection_t* c, const AtomTable& atoms, PropertyCookie rootCheck) {
    const xcb_atom_t check = atoms[XAtom::NET_SUPPORTING_WM_CHECK];
    const auto window = XProperties::first32(XProperties::take(c, rootCheck), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) {
        return false;
    }
    const auto named = XProperties::first32(XProperties::take(c, XProperties::request(c, *window, check, 1)),
                                            XCB_ATOM_WINDOW);
    return named == window;
}

// Runs send(i) for each of count items in batches and takes their replies
// with take(i). While the replies of one batch are read, the server already
// works on the next: each batch is followed by a mark, and its replies are
// read in bulk once its mark has come. send(i) tells whether it sent
// anything: a batch that asked nothing waits for nothing.
template <class Send, class Take>
void inBatches(XConnection& connection, std::size_t count, Send send, Take take) {
    auto sendBatch = [&](std::size_t begin) {
        const std::size_t end = std::min(count, begin + kBatchWindows);
        bool sent = false;
        for (std::size_t i = begin; i < end; ++i) {
            sent = send(i) || sent;
        }
        return sent ? connection.markServer() : 0;
    };
    std::uint32_t mark = count > 0 ? sendBatch(0) : 0;
    for (std::size_t begin = 0; begin < count; begin += kBatchWindows) {
        const std::size_t next = begin + kBatchWindows;
        const std::uint32_t nextMark = next < count ? sendBatch(next) : 0;
        // Replies in the order asked: XCB finds a reply by walking its list
        // of arrived replies from the oldest.
        connection.awaitMark(mark);
        for (std::size_t i = begin; i < std::min(count, next); ++i) {
            take(i);
        }
        mark = nextMark;
    }
}

// The properties read of a listed window, and where each goes.
enum class Slot : std::uint8_t {
    NetWmName,
    WmName,
    WmClass,
    NetWmPid,
    ClientMachine,
    WindowType,
    NetWmState,
    Opacity,
    FrameExtents,
    TransientFor,
    Protocols,
    Count
};
constexpr std::size_t kSlots = static_cast<std::size_t>(Slot::Count);

struct SlotSpec {
    XProperty RawWindow::*member;
    std::uint32_t maxLongs;
};
constexpr std::array<SlotSpec, kSlots> kSlotSpecs{{
    {&RawWindow::netWmName, kTextLongs},
    {&RawWindow::wmName, kTextLongs},
    {&RawWindow::wmClass, kClassLongs},
    {&RawWindow::netWmPid, 1},
    {&RawWindow::clientMachine, kClassLongs},
    {&RawWindow::windowType, kAtomListLongs},
    {&RawWindow::netWmState, kAtomListLongs},
    {&RawWindow::opacity, 1},
    {&RawWindow::frameExtents, 4},
    {&RawWindow::transientFor, 1},
    {&RawWindow::protocols, kAtomListLongs},
}};

xcb_atom_t slotAtom(Slot slot, const AtomTable& atoms) {
    switch (slot) {
    case Slot::NetWmName:
        return atoms[XAtom::NET_WM_NAME];
    case Slot::WmName:
        return XCB_ATOM_WM_NAME;
    case Slot::WmClass:
        return XCB_ATOM_WM_CLASS;
    case Slot::NetWmPid:
        return atoms[XAtom::NET_WM_PID];
    case Slot::ClientMachine:
        return XCB_ATOM_WM_CLIENT_MACHINE;
    case Slot::WindowType:
        return atoms[XAtom::NET_WM_WINDOW_TYPE];
    case Slot::NetWmState:
        return atoms[XAtom::NET_WM_STATE];
    case Slot::Opacity:
        return atoms[XAtom::NET_WM_WINDOW_OPACITY];
    case Slot::FrameExtents:
        return atoms[XAtom::NET_FRAME_EXTENTS];
    case Slot::TransientFor:
        return XCB_ATOM_WM_TRANSIENT_FOR;
    case Slot::Protocols:
        return atoms[XAtom::WM_PROTOCOLS];
    case Slot::Count:
        break;
    }
    return XCB_ATOM_NONE;
}

// Selects the events that keep a window's entry true before anything about
// it is asked, so that every later change is seen.
void watch(xcb_connection_t* c, xcb_window_t window, CacheEntry* known) {
    if (known && !known->watched) {
        const std::uint32_t mask = XWindowCache::kEvents;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        known->watched = true;
    }
}

// Everything asked about one window. The X server's time per reply is what
// an enumeration costs, so nothing known from other replies or from the
// cache is asked.
struct WindowCookies {
    std::optional<xcb_get_geometry_cookie_t> geometry;
    std::optional<xcb_translate_coordinates_cookie_t> position;
    std::array<std::optional<PropertyCookie>, kSlots> properties{};
    // Anything at all was asked.
    bool asked = false;
};

// The slots a read of this window needs. WM_NAME only when _NET_WM_NAME is
// known to be unusable (else a later round asks once the replies tell).
std::array<bool, kSlots> wantedSlots(bool clientDetails, bool knownPid, bool withWmName) {
    std::array<bool, kSlots> wanted{};
    for (const Slot slot : {Slot::NetWmName, Slot::WmClass, Slot::WindowType, Slot::NetWmState, Slot::Opacity,
                            Slot::FrameExtents}) {
        wanted[static_cast<std::size_t>(slot)] = true;
    }
    wanted[static_cast<std::size_t>(Slot::WmName)] = withWmName;
    // The pid the client claims, only for clients the X server knows no pid of.
    wanted[static_cast<std::size_t>(Slot::NetWmPid)] = !knownPid;
    wanted[static_cast<std::size_t>(Slot::ClientMachine)] = !knownPid;
    wanted[static_cast<std::size_t>(Slot::TransientFor)] = clientDetails;
    wanted[static_cast<std::size_t>(Slot::Protocols)] = clientDetails;
    return wanted;
}

// The candidate's facts: each one the cache holds goes straight into raw,
// the others are asked for.
WindowCookies requestWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                            const std::array<bool, kSlots>& wanted, RawWindow& raw) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_window_t w = candidate.client;
    WindowCookies cookies;
    watch(c, w, known);
    if (w != candidate.top->window && !(known && known->geometry)) {
        cookies.geometry = xcb_get_geometry(c, w);
        cookies.asked = true;
    }
    if (!candidate.nearTop) {
        cookies.position = xcb_translate_coordinates(c, w, connection.root(), 0, 0);
        cookies.asked = true;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (!wanted[i]) {
            continue;
        }
        const xcb_atom_t atom = slotAtom(static_cast<Slot>(i), atoms);
        if (const XProperty* value = known ? known->property(atom) : nullptr) {
            raw.*kSlotSpecs[i].member = *value;
        } else {
            cookies.properties[i] = XProperties::request(c, w, atom, kSlotSpecs[i].maxLongs);
            cookies.asked = true;
        }
    }
    return cookies;
}

// Takes every reply (so none is left behind) and keeps what was asked in
// the cache; false when the window vanished.
bool collectWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                   const WindowCookies& cookies, RawWindow& raw) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const TopLevel& top = *candidate.top;
    std::optional<Geometry> geometry;
    if (cookies.geometry) {
        geometry = takeGeometry(c, *cookies.geometry);
        if (known && geometry) {
            known->geometry = geometry;
        }
    } else if (candidate.client == top.window) {
        geometry = top.geometry;
    } else {
        geometry = known->geometry;
    }
    XReply<xcb_translate_coordinates_reply_t> position(
        cookies.position ? xcb_translate_coordinates_reply(c, *cookies.position, nullptr) : nullptr);
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (cookies.properties[i]) {
            XProperty value = XProperties::take(c, *cookies.properties[i]);
            if (known) {
                known->setProperty(slotAtom(static_cast<Slot>(i), atoms), value);
            }
            raw.*kSlotSpecs[i].member = std::move(value);
        }
    }
    if (!geometry || (cookies.position && !position)) {
        return false; // vanished while being read
    }
    raw.client = candidate.client;
    // The inside's top-left corner in root coordinates.
    double x = 0;
    double y = 0;
    if (position) {
        x = position->dst_x;
        y = position->dst_y;
    } else if (candidate.client == top.window) {
        x = top.geometry.x + double(top.geometry.border);
        y = top.geometry.y + double(top.geometry.border);
    } else {
        x = top.geometry.x + double(top.geometry.border) + geometry->x + double(geometry->border);
        y = top.geometry.y + double(top.geometry.border) + geometry->y + double(geometry->border);
    }
    raw.clientRect = Rect(x, y, geometry->width, geometry->height);
    raw.topBorder = top.geometry.border;
    raw.frame = candidate.placement.frame;
    raw.managed = candidate.placement.managed;
    raw.viewable = candidate.placement.viewable;
    raw.overrideRedirect = candidate.placement.overrideRedirect;
    return true;
}

// The clients of frames that no client-list entry resolved: the top itself
// when it carries WM_STATE, else its descendants that do, a level at a time.
std::vector<Candidate> findClients(XConnection& connection, const std::vector<TopLevel*>& frames) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_atom_t wmStateAtom = atoms[XAtom::WM_STATE];
    XWindowCache* cache = connection.windowCache();
    std::vector<Candidate> found;
    struct Node {
        TopLevel* top;
        xcb_window_t window;
        int depth; // 0: the top itself
        CacheEntry* known = nullptr;
        std::optional<PropertyCookie> wmState;
    };
    auto node = [cache](TopLevel* top, xcb_window_t window, int depth) {
        Node made{top, window, depth, nullptr, std::nullopt};
        if (cache) {
            made.known = &cache->entry(window);
            made.known->used = true;
        }
        return made;
    };
    std::vector<Node> level;
    for (TopLevel* top : frames) {
        level.push_back(node(top, top->window, 0));
        for (const xcb_window_t child : top->children) {
            level.push_back(node(top, child, 1));
        }
    }
    while (!level.empty()) {
        std::vector<char> managed(level.size(), 0);
        inBatches(
            connection, level.size(),
            [&](std::size_t i) {
                Node& n = level[i];
                if (const XProperty* kept = n.known ? n.known->property(wmStateAtom) : nullptr) {
                    managed[i] = isManagedState(*kept, atoms);
                    return false;
                }
                watch(c, n.window, n.known);
                n.wmState = XProperties::request(c, n.window, wmStateAtom, 2);
                return true;
            },
            [&](std::size_t i) {
                Node& n = level[i];
                if (n.wmState) {
                    XProperty value = XProperties::take(c, *n.wmState);
                    managed[i] = isManagedState(value, atoms);
                    if (n.known) {
                        n.known->setProperty(wmStateAtom, std::move(value));
                    }
                }
            });
        // A top that carries WM_STATE is the client; else the managed windows
        // of this level inside it are.
        std::unordered_set<TopLevel*> resolved;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (managed[i] && level[i].depth == 0) {
                TopLevel& top = *level[i].top;
                found.push_back(
                    {&top, top.window, {top.window, true, top.viewable, top.overrideRedirect}, true});
                resolved.insert(&top);
            }
        }
        std::unordered_set<TopLevel*> resolvedHere;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const Node& node = level[i];
            if (managed[i] && node.depth > 0 && !resolved.contains(node.top)) {
                TopLevel& top = *node.top;
                found.push_back(
                    {&top, node.window, {top.window, true, top.viewable, false}, node.depth == 1});
                resolvedHere.insert(&top);
            }
        }
        resolved.insert(resolvedHere.begin(), resolvedHere.end());
        // Frames whose client turned up need no deeper look.
        std::vector<std::pair<const Node*, std::optional<xcb_query_tree_cookie_t>>> deeper;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const Node& n = level[i];
            if (n.depth >= 1 && n.depth < kMaxDepth && !managed[i] && !resolved.contains(n.top)) {
                const bool kept = n.known && n.known->children;
                if (!kept) {
                    watch(c, n.window, n.known);
                }
                deeper.emplace_back(&n,
                                    kept ? std::nullopt : std::make_optional(xcb_query_tree(c, n.window)));
            }
        }
        std::vector<Node> next;
        for (auto& [parent, cookie] : deeper) {
            if (cookie) {
                auto children = treeChildren(c, *cookie);
                if (parent->known && children) {
                    parent->known->children = std::move(children);
                } else if (children) {
                    for (const xcb_window_t child : *children) {
                        next.push_back(node(parent->top, child, parent->depth + 1));
                    }
                    continue;
                }
            }
            if (parent->known && parent->known->children) {
                for (const xcb_window_t child : *parent->known->children) {
                    next.push_back(node(parent->top, child, parent->depth + 1));
                }
            }
        }
        level = std::move(next);
    }
    return found;
}

// The one window asked for, when it is listed.
std::optional<Candidate> singleCandidate(XConnection& connection, TopLevel& top, xcb_window_t window,
                                         xcb_query_tree_cookie_t treeCookie,
                                         xcb_get_window_attributes_cookie_t attributesCookie,
                                         PropertyCookie wmStateCookie, bool windowManager) {
    xcb_connection_t* c = connection.connection();
    const xcb_window_t root = connection.root();
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const bool managed = isManagedState(XProperties::take(c, wmStateCookie), connection.atoms());
    auto parent = treeParent(c, treeCookie);
    if (!attributes || !parent || window == root) {
        return std::nullopt;
    }
    xcb_window_t frame = window;
    int depth = 0;
    for (; *parent != root; ++depth) {
        if (depth == kMaxDepth || *parent == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        frame = *parent;
        parent = treeParent(c, xcb_query_tree(c, frame));
        if (!parent) {
            return std::nullopt;
        }
    }
    auto geometry = takeGeometry(c, xcb_get_geometry(c, frame));
    if (!geometry) {
        return std::nullopt;
    }
    top.window = frame;
    top.geometry = *geometry;
    // The window's own map state already takes its ancestors into account.
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool overrideRedirect = attributes->override_redirect != 0;
    if (managed) {
        return Candidate{&top, window, {frame, true, viewable, overrideRedirect}, depth <= 1};
    }
    if (frame == window && viewable && (overrideRedirect || !windowManager)) {
        return Candidate{&top, window, {frame, false, viewable, overrideRedirect}, true};
    }
    return std::nullopt;
}

// Reads the root's children and finds the windows to list among them. The
// tree alone decides which windows exist and their order; a client list only
// saves looking for the clients inside the frames it names, and adds no
// request for an id that is not in the tree. Attributes asked for ahead (the
// tops of the last read) come in with the tops; what the cache holds is not
// asked again.
std::vector<Candidate> readTops(XConnection& connection, std::vector<TopLevel>& tops,
                                const std::optional<std::vector<xcb_window_t>>& clientList,
                                bool windowManager) {
    xcb_connection_t* c = connection.connection();
    XWindowCache* cache = connection.windowCache();
    std::vector<TopLevel*> asking;
    for (TopLevel& top : tops) {
        if (cache) {
            top.known = &cache->entry(top.window);
            top.known->used = true;
        }
        const bool hasGeometry = top.known && top.known->geometry;
        const bool hasChildren = !windowManager || (top.known && top.known->children);
        if (!top.attributesCookie || !hasGeometry || !hasChildren) {
            asking.push_back(&top);
        }
    }
    inBatches(
        connection, asking.size(),
        [&](std::size_t i) {
            TopLevel& top = *asking[i];
            watch(c, top.window, top.known);
            if (!top.attributesCookie) {
                top.attributesCookie = xcb_get_window_attributes(c, top.window);
            }
            if (!(top.known && top.known->geometry)) {
                top.geometryCookie = xcb_get_geometry(c, top.window);
            }
            if (windowManager && !(top.known && top.known->children)) {
                top.treeCookie = xcb_query_tree(c, top.window);
            }
            return true; // only tops with something to ask are here
        },
        [&](std::size_t i) {
            TopLevel& top = *asking[i];
            if (top.geometryCookie) {
                top.fresh.geometry = takeGeometry(c, *top.geometryCookie);
            }
            if (top.treeCookie) {
                top.fresh.children = treeChildren(c, *top.treeCookie);
            }
        });
    for (TopLevel& top : tops) {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, *top.attributesCookie, nullptr));
        // What was asked now is kept for the next read.
        if (top.known && top.fresh.geometry) {
            top.known->geometry = top.fresh.geometry;
        }
        if (top.known && top.fresh.children) {
            top.known->children = top.fresh.children;
        }
        const CacheEntry& facts = top.known ? *top.known : top.fresh;
        if (!attributes || !facts.geometry || (windowManager && !facts.children)) {
            continue; // vanished
        }
        top.exists = true;
        top.overrideRedirect = attributes->override_redirect != 0;
        top.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        top.inputOutput = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        top.geometry = *facts.geometry;
        if (facts.children) {
            top.children = *facts.children;
        }
    }

    const std::unordered_set<xcb_window_t> listed =
        clientList ? std::unordered_set<xcb_window_t>(clientList->begin(), clientList->end())
                   : std::unordered_set<xcb_window_t>{};
    std::vector<Candidate> candidates;
    std::vector<TopLevel*> framesToSearch;
    // Managed clients found through the list (or, below, by their WM_STATE)
    // are kept for the frame, so that a list that stops naming them later
    // neither hides them nor costs a search.
    auto remember = [](TopLevel& top, std::vector<xcb_window_t> clients, bool searched) {
        if (top.known) {
            top.known->clients = std::move(clients);
            top.known->searched = searched;
        }
    };
    // The windows a search looked at stay watched: a WM_STATE that turns up
    // on one of them drops every frame's clients.
    auto keepSearched = [cache](const TopLevel& top) {
        std::vector<std::pair<xcb_window_t, int>> pending{{top.window, 0}};
        while (!pending.empty()) {
            const auto [window, depth] = pending.back();
            pending.pop_back();
            CacheEntry* entry = cache->find(window);
            if (!entry) {
                continue;
            }
            entry->used = true;
            if (entry->children && depth < kMaxDepth) {
                for (const xcb_window_t child : *entry->children) {
                    pending.emplace_back(child, depth + 1);
                }
            }
        }
    };
    auto managedCandidate = [](TopLevel& top, xcb_window_t client) {
        return Candidate{&top,
                         client,
                         {top.window, true, top.viewable, client == top.window && top.overrideRedirect},
                         true};
    };
    for (TopLevel& top : tops) {
        if (!top.exists) {
            continue;
        }
        if (listed.contains(top.window)) {
            candidates.push_back(managedCandidate(top, top.window));
            remember(top, {top.window}, false);
            continue;
        }
        std::vector<xcb_window_t> listedChildren;
        for (const xcb_window_t child : top.children) {
            if (listed.contains(child)) {
                candidates.push_back(managedCandidate(top, child));
                listedChildren.push_back(child);
            }
        }
        if (!listedChildren.empty()) {
            remember(top, std::move(listedChildren), false);
            continue;
        }
        if (top.viewable && (top.overrideRedirect || !windowManager)) {
            candidates.push_back({&top, top.window, {top.window, false, true, top.overrideRedirect}, true});
        } else if (windowManager && !top.overrideRedirect && top.inputOutput) {
            if (top.known && top.known->clients) {
                for (const xcb_window_t client : *top.known->clients) {
                    candidates.push_back(managedCandidate(top, client));
                }
                if (top.known->searched) {
                    keepSearched(top);
                }
            } else {
                framesToSearch.push_back(&top);
            }
        }
    }
    if (!framesToSearch.empty()) {
        auto found = findClients(connection, framesToSearch);
        // A frame's clients are kept only when they are its children (or the
        // frame itself): deeper ones hang on windows whose changes the frame
        // does not see.
        std::unordered_map<TopLevel*, std::vector<xcb_window_t>> near;
        std::unordered_set<TopLevel*> deep;
        for (const Candidate& candidate : found) {
            (candidate.nearTop ? near[candidate.top] : near[nullptr]).push_back(candidate.client);
            if (!candidate.nearTop) {
                deep.insert(candidate.top);
            }
        }
        for (TopLevel* top : framesToSearch) {
            if (!deep.contains(top)) {
                remember(*top, near.contains(top) ? near[top] : std::vector<xcb_window_t>{}, true);
            }
        }
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    return candidates;
}

std::optional<std::int32_t> validPid(std::optional<std::uint32_t> value) {
    if (!value || *value == 0 ||
        *value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::string localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// Only the exact name counts: "box.evil.example" is not "box".
bool sameHost(std::string_view a, std::string_view b) {
    return !a.empty() && a == b;
}

} // namespace

namespace XWindowReader {

WindowSnapshot read(XConnection& connection, const Request& request) {
    WindowSnapshot snapshot;
    xcb_connection_t* c = connection.connection();
    if (!c) {
        return snapshot;
    }
    snapshot.hostName = localHostName();
    const AtomTable& atoms = connection.atoms();
    const xcb_window_t root = connection.root();
    // One window alone is read afresh; a full read keeps what it learns.
    XWindowCache* cache = request.only ? nullptr : connection.windowCache();
    if (cache) {
        connection.drainEvents();
        cache->startRead();
    }

    // Round one: the stacking order (or the one window) and the facts that
    // hold for every window.
    const auto checkCookie = XProperties::request(c, root, atoms[XAtom::NET_SUPPORTING_WM_CHECK], 1);
    const auto pidsCookie = requestClientPids(connection);
    const auto monitorsCookie = Displays::requestMonitors(connection);

    std::vector<TopLevel> tops;
    std::vector<Candidate> candidates;
    ClientPids clientPids;
    if (request.only) {
        const xcb_window_t window = *request.only;
        const auto tree = xcb_query_tree(c, window);
        const auto attributes = xcb_get_window_attributes(c, window);
        const auto wmState = XProperties::request(c, window, atoms[XAtom::WM_STATE], 2);
        const bool windowManager = hasLiveSupportingCheck(c, atoms, checkCookie);
        clientPids = takeClientPids(c, pidsCookie);
        snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, monitorsCookie));
        tops.resize(1);
        if (auto candidate =
                singleCandidate(connection, tops.front(), window, tree, attributes, wmState, windowManager)) {
            candidates.push_back(*candidate);
        }
    } else {
        const auto tree = xcb_query_tree(c, root);
        const auto stacking =
            XProperties::request(c, root, atoms[XAtom::NET_CLIENT_LIST_STACKING], kClientListLongs);
        // The attributes of the last read's tops, asked ahead: every one of
        // them was in the tree then, so the list of clients adds nothing here.
        std::unordered_map<xcb_window_t, xcb_get_window_attributes_cookie_t> ahead;
        if (cache) {
            for (const xcb_window_t top : cache->tops()) {
                ahead.emplace(top, xcb_get_window_attributes(c, top));
            }
            connection.awaitMark(connection.markServer());
        }
        const bool windowManager = hasLiveSupportingCheck(c, atoms, checkCookie);
        clientPids = takeClientPids(c, pidsCookie);
        snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, monitorsCookie));
        std::vector<xcb_window_t> children = treeChildren(c, tree).value_or(std::vector<xcb_window_t>{});
        tops.resize(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            tops[i].window = children[i];
            if (const auto it = ahead.find(children[i]); it != ahead.end()) {
                tops[i].attributesCookie = it->second;
                ahead.erase(it);
            }
        }
        for (const auto& [window, cookie] : ahead) {
            xcb_discard_reply(c, cookie.sequence); // no longer a top
        }
        const XProperty stackingValue = XProperties::take(c, stacking);
        if (cache) {
            // Everything that changed before the server answered round one.
            connection.drainEvents();
            cache->setTops(std::move(children));
        }
        // A client list left behind by a window manager that has gone says nothing.
        std::optional<std::vector<xcb_window_t>> clientList;
        if (windowManager && stackingValue.type == XCB_ATOM_WINDOW) {
            clientList = XProperties::values32(stackingValue, XCB_ATOM_WINDOW);
        }
        candidates = readTops(connection, tops, clientList, windowManager);
    }

    // The listed windows' facts. WM_NAME only for the windows without a
    // usable _NET_WM_NAME, in one more round unless the cache tells.
    std::vector<CacheEntry*> known(candidates.size(), nullptr);
    std::vector<WindowCookies> cookies(candidates.size());
    std::vector<RawWindow> raws(candidates.size());
    std::vector<char> present(candidates.size(), 0);
    inBatches(
        connection, candidates.size(),
        [&](std::size_t i) {
            const xcb_window_t client = candidates[i].client;
            raws[i].resourcePid = pidOf(client, clientPids, connection.resourceIdMask());
            if (cache) {
                known[i] = &cache->entry(client);
                known[i]->used = true;
            }
            const XProperty* name = known[i] ? known[i]->property(atoms[XAtom::NET_WM_NAME]) : nullptr;
            const bool withWmName = name && !XProperties::utf8Text(*name, atoms);
            cookies[i] = requestWindow(
                connection, candidates[i], known[i],
                wantedSlots(request.clientDetails, raws[i].resourcePid.has_value(), withWmName), raws[i]);
            return cookies[i].asked;
        },
        [&](std::size_t i) {
            present[i] = collectWindow(connection, candidates[i], known[i], cookies[i], raws[i]);
        });
    std::vector<std::size_t> legacy;
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const bool asked = cookies[i].properties[static_cast<std::size_t>(Slot::NetWmName)].has_value();
        if (present[i] && asked && !XProperties::utf8Text(raws[i].netWmName, atoms)) {
            legacy.push_back(i);
        }
    }
    std::vector<PropertyCookie> legacyCookies(legacy.size());
    inBatches(
        connection, legacy.size(),
        [&](std::size_t i) {
            legacyCookies[i] = XProperties::request(c, raws[legacy[i]].client, XCB_ATOM_WM_NAME, kTextLongs);
            return true;
        },
        [&](std::size_t i) {
            RawWindow& raw = raws[legacy[i]];
            raw.wmName = XProperties::take(c, legacyCookies[i]);
            if (CacheEntry* entry = known[legacy[i]]) {
                entry->setProperty(XCB_ATOM_WM_NAME, raw.wmName);
            }
        });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (present[i]) {
            candidates[i].top->windows.push_back(std::move(raws[i]));
        }
    }
    if (cache) {
        cache->forgetUnused(c);
    }

    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        for (auto window = top->windows.rbegin(); window != top->windows.rend(); ++window) {
            snapshot.windows.push_back(std::move(*window));
        }
    }
    return snapshot;
}

std::vector<WindowType> windowTypes(const XProperty& property, const AtomTable& atoms) {
    std::vector<WindowType> types;
    for (const std::uint32_t value : XProperties::values32(property, XCB_ATOM_ATOM)) {
        const auto atom = atoms.find(value);
        if (!atom) {
            continue;
        }
        switch (*atom) {
        case XAtom::NET_WM_WINDOW_TYPE_NORMAL:
            types.push_back(WindowType::Normal);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DIALOG:
            types.push_back(WindowType::Dialog);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_UTILITY:
            types.push_back(WindowType::Utility);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLBAR:
            types.push_back(WindowType::Toolbar);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_SPLASH:
            types.push_back(WindowType::Splash);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_MENU:
            types.push_back(WindowType::Menu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DROPDOWN_MENU:
            types.push_back(WindowType::DropdownMenu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_POPUP_MENU:
            types.push_back(WindowType::PopupMenu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLTIP:
            types.push_back(WindowType::Tooltip);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_NOTIFICATION:
            types.push_back(WindowType::Notification);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_COMBO:
            types.push_back(WindowType::Combo);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DND:
            types.push_back(WindowType::Dnd);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DOCK:
            types.push_back(WindowType::Dock);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DESKTOP:
            types.push_back(WindowType::Desktop);
            break;
        default:
            break;
        }
    }
    return types;
}

WindowStates windowStates(const XProperty& property, const AtomTable& atoms) {
    WindowStates states;
    for (const std::uint32_t value : XProperties::values32(property, XCB_ATOM_ATOM)) {
        const auto atom = atoms.find(value);
        if (!atom) {
            continue;
        }
        switch (*atom) {
        case XAtom::NET_WM_STATE_HIDDEN:
            states.hidden = true;
            break;
        case XAtom::NET_WM_STATE_ABOVE:
            states.above = true;
            break;
        case XAtom::NET_WM_STATE_BELOW:
            states.below = true;
            break;
        case XAtom::NET_WM_STATE_SKIP_TASKBAR:
            states.skipTaskbar = true;
            break;
        case XAtom::NET_WM_STATE_SKIP_PAGER:
            states.skipPager = true;
            break;
        default:
            break;
        }
    }
    return states;
}

std::optional<double> opacity(const XProperty& property) {
    const auto value = XProperties::first32(property, XCB_ATOM_CARDINAL);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<double>(*value) / 4294967295.0;
}

WindowFacts parse(const RawWindow& raw, const AtomTable& atoms, Point origin, std::string_view hostName) {
    WindowFacts facts;
    facts.id = raw.client;
    // The server knows the pid of the client's connection, and no client can
    // change it; it is the host's pid also for a client in a pid namespace of
    // its own. _NET_WM_PID, which any client may set to any pid, counts only
    // when the server knows none and the client says it runs on this host.
    facts.pid = validPid(raw.resourcePid);
    if (!facts.pid) {
        const auto machine = XProperties::anyText(raw.clientMachine, atoms);
        if (machine && sameHost(*machine, hostName)) {
            facts.pid = validPid(XProperties::first32(raw.netWmPid, XCB_ATOM_CARDINAL));
        }
    }
    facts.title = XProperties::utf8Text(raw.netWmName, atoms);
    if (!facts.title) {
        facts.title = XProperties::anyText(raw.wmName, atoms);
    }
    auto wmClass = XProperties::wmClass(raw.wmClass);
    facts.instanceName = std::move(wmClass.instanceName);
    facts.className = std::move(wmClass.className);

    // The border lies outside the window's own area: a top-level window
    // covers it too, and a frame's border lies outside the extents.
    auto grow = [](const Rect& r, double left, double right, double top, double bottom) {
        return Rect(r.origin.x - left, r.origin.y - top, r.size.width + left + right,
                    r.size.height + top + bottom);
    };
    const double border = raw.topBorder;
    const bool reparented = raw.client != raw.frame;
    Rect frame = reparented ? raw.clientRect : grow(raw.clientRect, border, border, border, border);
    // Only a client inside a frame has one around it: a window manager that
    // died leaves the property on clients that are back on the root.
    const auto extents = reparented ? XProperties::frameExtents(raw.frameExtents) : std::nullopt;
    if (extents) {
        frame = grow(frame, extents->left, extents->right, extents->top, extents->bottom);
        if (reparented) {
            frame = grow(frame, border, border, border, border);
        }
    }
    facts.frame =
        Rect(frame.origin.x - origin.x, frame.origin.y - origin.y, frame.size.width, frame.size.height);

    facts.types = windowTypes(raw.windowType, atoms);
    facts.transient = raw.transientFor.type == XCB_ATOM_WINDOW && raw.transientFor.format == 32 &&
                      raw.transientFor.bytes.size() >= 4;
    facts.states = windowStates(raw.netWmState, atoms);
    facts.alpha = opacity(raw.opacity).value_or(1.0);
    facts.overrideRedirect = raw.overrideRedirect;
    facts.managed = raw.managed;
    facts.viewable = raw.viewable;
    facts.acceptsDelete = XProperties::listsAtom(raw.protocols, atoms[XAtom::WM_DELETE_WINDOW]);
    return facts;
}

} // namespace XWindowReader

WindowType WindowFacts::effectiveType() const {
    if (!types.empty()) {
        return types.front();
    }
    return transient ? WindowType::Dialog : WindowType::Normal;
}

std::int64_t WindowFacts::layer() const {
    if (!types.empty()) {
        switch (types.front()) {
        case WindowType::Desktop:
            return WindowLevels::desktop;
        case WindowType::Dock:
            return WindowLevels::dock;
        case WindowType::Notification:
            return WindowLevels::notification;
        case WindowType::PopupMenu:
        case WindowType::DropdownMenu:
        case WindowType::Combo:
            return WindowLevels::menu;
        case WindowType::Tooltip:
            return WindowLevels::tooltip;
        case WindowType::Dnd:
            return WindowLevels::dnd;
        default:
            break;
        }
    }
    if (overrideRedirect) {
        return WindowLevels::overrideRedirect;
    }
    if (states.above) {
        return WindowLevels::above;
    }
    if (states.below) {
        return WindowLevels::below;
    }
    return WindowLevels::normal;
}

} // namespace paneprobe
