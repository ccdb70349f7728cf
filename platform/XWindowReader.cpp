#include "platform/XWindowReader.h"

#include "platform/Displays.h"

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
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

// A window's place in its parent: GetGeometry's answer.
struct Geometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t border = 0;
};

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
    xcb_get_window_attributes_cookie_t attributesCookie{};
    xcb_query_tree_cookie_t treeCookie{};
    xcb_get_geometry_cookie_t geometryCookie{};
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

// Everything asked about one window. The X server's time per request is
// what an enumeration costs, so nothing known from other replies is asked.
struct WindowCookies {
    std::optional<xcb_get_geometry_cookie_t> geometry;
    std::optional<xcb_translate_coordinates_cookie_t> position;
    PropertyCookie netWmName{};
    std::optional<PropertyCookie> wmName;
    PropertyCookie wmClass{};
    // Only for clients the X server knows no pid of.
    std::optional<PropertyCookie> netWmPid;
    std::optional<PropertyCookie> clientMachine;
    PropertyCookie windowType{};
    PropertyCookie netWmState{};
    PropertyCookie opacity{};
    PropertyCookie frameExtents{};
    std::optional<PropertyCookie> transientFor;
    std::optional<PropertyCookie> protocols;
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
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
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

bool hasWindowManager(xcb_connection_t* c, xcb_get_selection_owner_cookie_t cookie) {
    XReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

// Runs send(i) for each of count items in batches and takes their replies
// with take(i). While the replies of one batch are read, the server already
// works on the next: each batch is followed by a mark, and its replies are
// read in bulk once its mark has come.
template <class Send, class Take>
void inBatches(XConnection& connection, std::size_t count, Send send, Take take) {
    auto sendBatch = [&](std::size_t begin) {
        const std::size_t end = std::min(count, begin + kBatchWindows);
        for (std::size_t i = begin; i < end; ++i) {
            send(i);
        }
        return connection.markServer();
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

WindowCookies requestWindow(XConnection& connection, const Candidate& candidate, bool clientDetails,
                            bool withWmName, bool knownPid) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_window_t w = candidate.client;
    WindowCookies cookies;
    if (w != candidate.top->window) {
        cookies.geometry = xcb_get_geometry(c, w);
    }
    if (!candidate.nearTop) {
        cookies.position = xcb_translate_coordinates(c, w, connection.root(), 0, 0);
    }
    cookies.netWmName = XProperties::request(c, w, atoms[XAtom::NET_WM_NAME], kTextLongs);
    if (withWmName) {
        cookies.wmName = XProperties::request(c, w, XCB_ATOM_WM_NAME, kTextLongs);
    }
    cookies.wmClass = XProperties::request(c, w, XCB_ATOM_WM_CLASS, kClassLongs);
    if (!knownPid) {
        cookies.netWmPid = XProperties::request(c, w, atoms[XAtom::NET_WM_PID], 1);
        cookies.clientMachine = XProperties::request(c, w, XCB_ATOM_WM_CLIENT_MACHINE, kClassLongs);
    }
    cookies.windowType = XProperties::request(c, w, atoms[XAtom::NET_WM_WINDOW_TYPE], kAtomListLongs);
    cookies.netWmState = XProperties::request(c, w, atoms[XAtom::NET_WM_STATE], kAtomListLongs);
    cookies.opacity = XProperties::request(c, w, atoms[XAtom::NET_WM_WINDOW_OPACITY], 1);
    cookies.frameExtents = XProperties::request(c, w, atoms[XAtom::NET_FRAME_EXTENTS], 4);
    if (clientDetails) {
        cookies.transientFor = XProperties::request(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        cookies.protocols = XProperties::request(c, w, atoms[XAtom::WM_PROTOCOLS], kAtomListLongs);
    }
    return cookies;
}

XProperty takeIf(xcb_connection_t* c, const std::optional<PropertyCookie>& cookie) {
    return cookie ? XProperties::take(c, *cookie) : XProperty{};
}

// Takes every reply (so none is left behind); absent when the window vanished.
std::optional<RawWindow> collectWindow(XConnection& connection, const Candidate& candidate,
                                       const WindowCookies& cookies) {
    xcb_connection_t* c = connection.connection();
    const TopLevel& top = *candidate.top;
    std::optional<Geometry> geometry =
        cookies.geometry ? takeGeometry(c, *cookies.geometry) : std::optional<Geometry>(top.geometry);
    XReply<xcb_translate_coordinates_reply_t> position(
        cookies.position ? xcb_translate_coordinates_reply(c, *cookies.position, nullptr) : nullptr);
    RawWindow raw;
    raw.netWmName = XProperties::take(c, cookies.netWmName);
    raw.wmName = takeIf(c, cookies.wmName);
    raw.wmClass = XProperties::take(c, cookies.wmClass);
    raw.netWmPid = takeIf(c, cookies.netWmPid);
    raw.clientMachine = takeIf(c, cookies.clientMachine);
    raw.windowType = XProperties::take(c, cookies.windowType);
    raw.netWmState = XProperties::take(c, cookies.netWmState);
    raw.opacity = XProperties::take(c, cookies.opacity);
    raw.frameExtents = XProperties::take(c, cookies.frameExtents);
    raw.transientFor = takeIf(c, cookies.transientFor);
    raw.protocols = takeIf(c, cookies.protocols);
    if (!geometry || (cookies.position && !position)) {
        return std::nullopt; // vanished while being read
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
    return raw;
}

// The clients of frames that no client-list entry resolved: the top itself
// when it carries WM_STATE, else its descendants that do, a level at a time.
std::vector<Candidate> findClients(XConnection& connection, const std::vector<TopLevel*>& frames) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    std::vector<Candidate> found;
    struct Node {
        TopLevel* top;
        xcb_window_t window;
        int depth; // 0: the top itself
        PropertyCookie wmState;
    };
    std::vector<Node> level;
    for (TopLevel* top : frames) {
        level.push_back({top, top->window, 0, {}});
        for (const xcb_window_t child : top->children) {
            level.push_back({top, child, 1, {}});
        }
    }
    while (!level.empty()) {
        std::vector<char> managed(level.size(), 0);
        inBatches(
            connection, level.size(),
            [&](std::size_t i) { level[i].wmState = XProperties::request(c, level[i].window, atoms[XAtom::WM_STATE], 2); },
            [&](std::size_t i) { managed[i] = isManagedState(XProperties::take(c, level[i].wmState), atoms); });
        // A top that carries WM_STATE is the client; else the managed windows
        // of this level inside it are.
        std::unordered_set<TopLevel*> resolved;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (managed[i] && level[i].depth == 0) {
                TopLevel& top = *level[i].top;
                found.push_back({&top, top.window, {top.window, true, top.viewable, top.overrideRedirect}, true});
                resolved.insert(&top);
            }
        }
        std::unordered_set<TopLevel*> resolvedHere;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const Node& node = level[i];
            if (managed[i] && node.depth > 0 && !resolved.contains(node.top)) {
                TopLevel& top = *node.top;
                found.push_back({&top, node.window, {top.window, true, top.viewable, false}, node.depth == 1});
                resolvedHere.insert(&top);
            }
        }
        resolved.insert(resolvedHere.begin(), resolvedHere.end());
        // Frames whose client turned up need no deeper look.
        std::vector<std::pair<const Node*, xcb_query_tree_cookie_t>> deeper;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const Node& node = level[i];
            if (node.depth >= 1 && node.depth < kMaxDepth && !managed[i] && !resolved.contains(node.top)) {
                deeper.emplace_back(&node, xcb_query_tree(c, node.window));
            }
        }
        std::vector<Node> next;
        for (auto& [node, cookie] : deeper) {
            for (const xcb_window_t child : treeChildren(c, cookie).value_or(std::vector<xcb_window_t>{})) {
                next.push_back({node->top, child, node->depth + 1, {}});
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
// request for an id that is not in the tree.
std::vector<Candidate> readTops(XConnection& connection, std::vector<TopLevel>& tops,
                                const std::optional<std::vector<xcb_window_t>>& clientList, bool windowManager) {
    xcb_connection_t* c = connection.connection();
    inBatches(
        connection, tops.size(),
        [&](std::size_t i) {
            TopLevel& top = tops[i];
            top.attributesCookie = xcb_get_window_attributes(c, top.window);
            top.geometryCookie = xcb_get_geometry(c, top.window);
            if (windowManager) {
                top.treeCookie = xcb_query_tree(c, top.window);
            }
        },
        [&](std::size_t i) {
            TopLevel& top = tops[i];
            XReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, top.attributesCookie, nullptr));
            const auto geometry = takeGeometry(c, top.geometryCookie);
            const auto children =
                windowManager ? treeChildren(c, top.treeCookie) : std::make_optional(std::vector<xcb_window_t>{});
            if (!attributes || !geometry || !children) {
                return; // vanished
            }
            top.exists = true;
            top.overrideRedirect = attributes->override_redirect != 0;
            top.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            top.inputOutput = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            top.geometry = *geometry;
            top.children = std::move(*children);
        });

    const std::unordered_set<xcb_window_t> listed =
        clientList ? std::unordered_set<xcb_window_t>(clientList->begin(), clientList->end())
                   : std::unordered_set<xcb_window_t>{};
    std::vector<Candidate> candidates;
    std::vector<TopLevel*> framesToSearch;
    for (TopLevel& top : tops) {
        if (!top.exists) {
            continue;
        }
        if (listed.contains(top.window)) {
            candidates.push_back({&top, top.window, {top.window, true, top.viewable, top.overrideRedirect}, true});
            continue;
        }
        bool resolved = false;
        for (const xcb_window_t child : top.children) {
            if (listed.contains(child)) {
                candidates.push_back({&top, child, {top.window, true, top.viewable, false}, true});
                resolved = true;
            }
        }
        if (resolved) {
            continue;
        }
        if (top.viewable && (top.overrideRedirect || !windowManager)) {
            candidates.push_back({&top, top.window, {top.window, false, true, top.overrideRedirect}, true});
        } else if (windowManager && !top.overrideRedirect && top.inputOutput) {
            framesToSearch.push_back(&top);
        }
    }
    if (!framesToSearch.empty()) {
        auto found = findClients(connection, framesToSearch);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    return candidates;
}

std::optional<std::int32_t> validPid(std::optional<std::uint32_t> value) {
    if (!value || *value == 0 || *value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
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
bool sameHost(std::string_view a, std::string_view b) { return !a.empty() && a == b; }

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

    // Round one: the stacking order (or the one window) and the facts that
    // hold for every window.
    const auto ownerCookie = xcb_get_selection_owner(c, connection.windowManagerSelection());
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
        const bool windowManager = hasWindowManager(c, ownerCookie);
        clientPids = takeClientPids(c, pidsCookie);
        snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, monitorsCookie));
        tops.resize(1);
        if (auto candidate =
                singleCandidate(connection, tops.front(), window, tree, attributes, wmState, windowManager)) {
            candidates.push_back(*candidate);
        }
    } else {
        const auto tree = xcb_query_tree(c, root);
        const auto stacking = XProperties::request(c, root, atoms[XAtom::NET_CLIENT_LIST_STACKING], kClientListLongs);
        const bool windowManager = hasWindowManager(c, ownerCookie);
        clientPids = takeClientPids(c, pidsCookie);
        snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, monitorsCookie));
        const std::vector<xcb_window_t> children = treeChildren(c, tree).value_or(std::vector<xcb_window_t>{});
        tops.resize(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            tops[i].window = children[i];
        }
        const XProperty stackingValue = XProperties::take(c, stacking);
        // A client list left behind by a window manager that has gone says nothing.
        std::optional<std::vector<xcb_window_t>> clientList;
        if (windowManager && stackingValue.type == XCB_ATOM_WINDOW) {
            clientList = XProperties::values32(stackingValue, XCB_ATOM_WINDOW);
        }
        candidates = readTops(connection, tops, clientList, windowManager);
    }

    // The listed windows' facts. WM_NAME only for the windows without a
    // usable _NET_WM_NAME, in one more round.
    std::vector<WindowCookies> cookies(candidates.size());
    std::vector<std::optional<RawWindow>> found(candidates.size());
    inBatches(
        connection, candidates.size(),
        [&](std::size_t i) {
            const bool knownPid = pidOf(candidates[i].client, clientPids, connection.resourceIdMask()).has_value();
            cookies[i] = requestWindow(connection, candidates[i], request.clientDetails, false, knownPid);
        },
        [&](std::size_t i) {
            found[i] = collectWindow(connection, candidates[i], cookies[i]);
            if (found[i]) {
                found[i]->resourcePid = pidOf(found[i]->client, clientPids, connection.resourceIdMask());
            }
        });
    std::vector<std::size_t> legacy;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i] && !XProperties::utf8Text(found[i]->netWmName, atoms)) {
            legacy.push_back(i);
        }
    }
    std::vector<PropertyCookie> legacyCookies(legacy.size());
    inBatches(
        connection, legacy.size(),
        [&](std::size_t i) {
            legacyCookies[i] = XProperties::request(c, found[legacy[i]]->client, XCB_ATOM_WM_NAME, kTextLongs);
        },
        [&](std::size_t i) { found[legacy[i]]->wmName = XProperties::take(c, legacyCookies[i]); });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (found[i]) {
            candidates[i].top->windows.push_back(std::move(*found[i]));
        }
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
        case XAtom::NET_WM_WINDOW_TYPE_NORMAL: types.push_back(WindowType::Normal); break;
        case XAtom::NET_WM_WINDOW_TYPE_DIALOG: types.push_back(WindowType::Dialog); break;
        case XAtom::NET_WM_WINDOW_TYPE_UTILITY: types.push_back(WindowType::Utility); break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLBAR: types.push_back(WindowType::Toolbar); break;
        case XAtom::NET_WM_WINDOW_TYPE_SPLASH: types.push_back(WindowType::Splash); break;
        case XAtom::NET_WM_WINDOW_TYPE_MENU: types.push_back(WindowType::Menu); break;
        case XAtom::NET_WM_WINDOW_TYPE_DROPDOWN_MENU: types.push_back(WindowType::DropdownMenu); break;
        case XAtom::NET_WM_WINDOW_TYPE_POPUP_MENU: types.push_back(WindowType::PopupMenu); break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLTIP: types.push_back(WindowType::Tooltip); break;
        case XAtom::NET_WM_WINDOW_TYPE_NOTIFICATION: types.push_back(WindowType::Notification); break;
        case XAtom::NET_WM_WINDOW_TYPE_COMBO: types.push_back(WindowType::Combo); break;
        case XAtom::NET_WM_WINDOW_TYPE_DND: types.push_back(WindowType::Dnd); break;
        case XAtom::NET_WM_WINDOW_TYPE_DOCK: types.push_back(WindowType::Dock); break;
        case XAtom::NET_WM_WINDOW_TYPE_DESKTOP: types.push_back(WindowType::Desktop); break;
        default: break;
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
        case XAtom::NET_WM_STATE_HIDDEN: states.hidden = true; break;
        case XAtom::NET_WM_STATE_ABOVE: states.above = true; break;
        case XAtom::NET_WM_STATE_BELOW: states.below = true; break;
        case XAtom::NET_WM_STATE_SKIP_TASKBAR: states.skipTaskbar = true; break;
        case XAtom::NET_WM_STATE_SKIP_PAGER: states.skipPager = true; break;
        default: break;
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
        return Rect(r.origin.x - left, r.origin.y - top, r.size.width + left + right, r.size.height + top + bottom);
    };
    const double border = raw.topBorder;
    const bool reparented = raw.client != raw.frame;
    Rect frame = reparented ? raw.clientRect : grow(raw.clientRect, border, border, border, border);
    if (const auto extents = XProperties::frameExtents(raw.frameExtents)) {
        frame = grow(frame, extents->left, extents->right, extents->top, extents->bottom);
        if (reparented) {
            frame = grow(frame, border, border, border, border);
        }
    }
    facts.frame = Rect(frame.origin.x - origin.x, frame.origin.y - origin.y, frame.size.width, frame.size.height);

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
        case WindowType::Desktop: return WindowLevels::desktop;
        case WindowType::Dock: return WindowLevels::dock;
        case WindowType::Notification: return WindowLevels::notification;
        case WindowType::PopupMenu:
        case WindowType::DropdownMenu:
        case WindowType::Combo: return WindowLevels::menu;
        case WindowType::Tooltip: return WindowLevels::tooltip;
        case WindowType::Dnd: return WindowLevels::dnd;
        default: break;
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
