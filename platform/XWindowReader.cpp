#include "platform/XWindowReader.h"

#include "platform/Displays.h"

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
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

// ICCCM WM_STATE values.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

using PropertyCookie = xcb_get_property_cookie_t;
using ClientPids = std::unordered_map<std::uint32_t, std::uint32_t>;

// Where a listed window sits, known before its facts are read.
struct Placement {
    xcb_window_t frame = XCB_WINDOW_NONE;
    bool managed = false;
    // A reparented client is as viewable as its frame (the window manager
    // unmaps the frame to hide it) and never override-redirect.
    bool viewable = false;
    bool overrideRedirect = false;
};

struct Candidate {
    xcb_window_t client = XCB_WINDOW_NONE;
    Placement placement;
};

// Everything asked about one window. The X server's time per request is
// what an enumeration costs, so nothing known from other requests is asked.
struct WindowCookies {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
    PropertyCookie netWmName{};
    std::optional<PropertyCookie> wmName;
    PropertyCookie wmClass{};
    PropertyCookie netWmPid{};
    PropertyCookie clientMachine{};
    PropertyCookie windowType{};
    PropertyCookie netWmState{};
    PropertyCookie opacity{};
    PropertyCookie frameExtents{};
    std::optional<PropertyCookie> transientFor;
    std::optional<PropertyCookie> protocols;
};

// One child of the root and what the reads found in and about it.
struct TopLevel {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_get_window_attributes_cookie_t attributesCookie{};
    std::optional<PropertyCookie> wmStateCookie;
    bool exists = false;
    bool overrideRedirect = false;
    bool viewable = false;
    bool inputOutput = false;
    bool hasWmState = false;
    // Its listed windows, bottom to top.
    std::vector<RawWindow> windows;
};

bool isManagedState(const XProperty& property, const AtomTable& atoms) {
    const auto state = XProperties::first32(property, atoms[XAtom::WM_STATE]);
    return state && (*state == kNormalState || *state == kIconicState);
}

std::vector<xcb_window_t> treeChildren(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    XReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookie, nullptr));
    if (!reply) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return {children, children + xcb_query_tree_children_length(reply.get())};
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

bool hasWindowManager(xcb_connection_t* c, xcb_get_selection_owner_cookie_t cookie) {
    XReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

WindowCookies requestWindow(XConnection& connection, xcb_window_t w, bool clientDetails, bool withWmName) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    WindowCookies cookies;
    cookies.window = w;
    cookies.geometry = xcb_get_geometry(c, w);
    cookies.position = xcb_translate_coordinates(c, w, connection.root(), 0, 0);
    cookies.netWmName = XProperties::request(c, w, atoms[XAtom::NET_WM_NAME], kTextLongs);
    if (withWmName) {
        cookies.wmName = XProperties::request(c, w, XCB_ATOM_WM_NAME, kTextLongs);
    }
    cookies.wmClass = XProperties::request(c, w, XCB_ATOM_WM_CLASS, kClassLongs);
    cookies.netWmPid = XProperties::request(c, w, atoms[XAtom::NET_WM_PID], 1);
    cookies.clientMachine = XProperties::request(c, w, XCB_ATOM_WM_CLIENT_MACHINE, kClassLongs);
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

// Takes every reply (so none is left behind); absent when the window vanished.
std::optional<RawWindow> collectWindow(XConnection& connection, const WindowCookies& cookies,
                                       const ClientPids& clientPids) {
    xcb_connection_t* c = connection.connection();
    XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies.geometry, nullptr));
    XReply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, cookies.position, nullptr));
    RawWindow raw;
    raw.netWmName = XProperties::take(c, cookies.netWmName);
    if (cookies.wmName) {
        raw.wmName = XProperties::take(c, *cookies.wmName);
    }
    raw.wmClass = XProperties::take(c, cookies.wmClass);
    raw.netWmPid = XProperties::take(c, cookies.netWmPid);
    raw.clientMachine = XProperties::take(c, cookies.clientMachine);
    raw.windowType = XProperties::take(c, cookies.windowType);
    raw.netWmState = XProperties::take(c, cookies.netWmState);
    raw.opacity = XProperties::take(c, cookies.opacity);
    raw.frameExtents = XProperties::take(c, cookies.frameExtents);
    if (cookies.transientFor) {
        raw.transientFor = XProperties::take(c, *cookies.transientFor);
    }
    if (cookies.protocols) {
        raw.protocols = XProperties::take(c, *cookies.protocols);
    }
    if (!geometry || !position) {
        return std::nullopt; // vanished while being read
    }
    raw.client = cookies.window;
    raw.clientRect = Rect(position->dst_x, position->dst_y, geometry->width, geometry->height);
    const auto pid = clientPids.find(raw.client & ~connection.resourceIdMask());
    if (pid != clientPids.end()) {
        raw.resourcePid = pid->second;
    }
    return raw;
}

void place(RawWindow& raw, const Placement& placement) {
    raw.frame = placement.frame;
    raw.managed = placement.managed;
    raw.viewable = placement.viewable;
    raw.overrideRedirect = placement.overrideRedirect;
}

// Finds the clients inside frames of a window manager without a client
// list: the descendants that carry WM_STATE, a level at a time.
std::vector<std::pair<TopLevel*, Candidate>> findClientsInFrames(XConnection& connection,
                                                                 const std::vector<TopLevel*>& frames) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    std::vector<std::pair<TopLevel*, Candidate>> found;
    struct Node {
        TopLevel* top;
        xcb_window_t window;
        xcb_query_tree_cookie_t tree;
    };
    std::vector<Node> level;
    for (TopLevel* top : frames) {
        level.push_back({top, top->window, xcb_query_tree(c, top->window)});
    }
    for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
        struct Child {
            TopLevel* top;
            xcb_window_t window;
            PropertyCookie wmState;
        };
        std::vector<Child> children;
        for (const Node& node : level) {
            for (xcb_window_t child : treeChildren(c, node.tree)) {
                children.push_back({node.top, child, XProperties::request(c, child, atoms[XAtom::WM_STATE], 2)});
            }
        }
        std::vector<TopLevel*> resolved;
        std::vector<Node> next;
        for (const Child& child : children) {
            if (isManagedState(XProperties::take(c, child.wmState), atoms)) {
                found.emplace_back(child.top,
                                   Candidate{child.window, {child.top->window, true, child.top->viewable, false}});
                resolved.push_back(child.top);
            } else {
                next.push_back({child.top, child.window, xcb_query_tree(c, child.window)});
            }
        }
        // Frames whose client turned up need no deeper look.
        std::vector<Node> deeper;
        for (const Node& node : next) {
            if (std::find(resolved.begin(), resolved.end(), node.top) != resolved.end()) {
                xcb_discard_reply(c, node.tree.sequence);
            } else {
                deeper.push_back(node);
            }
        }
        level = std::move(deeper);
    }
    for (const Node& node : level) {
        xcb_discard_reply(c, node.tree.sequence);
    }
    return found;
}

// The one window asked for, when it is listed.
std::optional<Candidate> singleCandidate(XConnection& connection, xcb_window_t window,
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
    for (int depth = 0; *parent != root; ++depth) {
        if (depth == kMaxDepth || *parent == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        frame = *parent;
        parent = treeParent(c, xcb_query_tree(c, frame));
        if (!parent) {
            return std::nullopt;
        }
    }
    // The window's own map state already takes its ancestors into account.
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool overrideRedirect = attributes->override_redirect != 0;
    if (managed) {
        return Candidate{window, {frame, true, viewable, overrideRedirect}};
    }
    if (frame == window && viewable && (overrideRedirect || !windowManager)) {
        return Candidate{window, {frame, false, viewable, overrideRedirect}};
    }
    return std::nullopt;
}

// Reads the listed windows among the root's children into their tops.
// Under a window manager with a client list this takes one round: each
// client's facts are asked together with its parent, and the parent says
// which frame, and so which place in the stacking order, it has. Windows
// found otherwise (override-redirect windows, windows without a window
// manager, clients found in frames) are returned for a last round.
std::vector<std::pair<TopLevel*, Candidate>> readTops(XConnection& connection, std::vector<TopLevel>& tops,
                                                      const std::optional<std::vector<xcb_window_t>>& clientList,
                                                      bool windowManager, bool clientDetails,
                                                      const ClientPids& clientPids) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_window_t root = connection.root();

    // WM_STATE tells managed top-level windows apart only under a window
    // manager without a client list; a client list names them all.
    const bool readWmState = windowManager && !clientList;
    std::unordered_map<xcb_window_t, std::size_t> topIndex;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        TopLevel& top = tops[i];
        top.attributesCookie = xcb_get_window_attributes(c, top.window);
        if (readWmState) {
            top.wmStateCookie = XProperties::request(c, top.window, atoms[XAtom::WM_STATE], 2);
        }
        topIndex.emplace(top.window, i);
    }
    struct Listed {
        xcb_window_t ancestor;
        xcb_query_tree_cookie_t tree;
        WindowCookies cookies;
        std::optional<RawWindow> raw;
    };
    std::vector<Listed> listed;
    if (clientList) {
        listed.reserve(clientList->size());
        std::unordered_set<xcb_window_t> seen;
        for (xcb_window_t client : *clientList) {
            if (!seen.insert(client).second) {
                continue; // listed twice by a confused window manager
            }
            const auto tree = xcb_query_tree(c, client);
            listed.push_back(
                {client, tree, requestWindow(connection, client, clientDetails, false), std::nullopt});
        }
    }

    // Sleep until the whole round is answered, then read it in bulk.
    connection.awaitServer();
    // Replies in the order asked: XCB finds a reply by walking its list of
    // arrived replies from the oldest.
    for (TopLevel& top : tops) {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, top.attributesCookie, nullptr));
        const XProperty wmState = top.wmStateCookie ? XProperties::take(c, *top.wmStateCookie) : XProperty{};
        if (!attributes) {
            continue;
        }
        top.exists = true;
        top.overrideRedirect = attributes->override_redirect != 0;
        top.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        top.inputOutput = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        top.hasWmState = isManagedState(wmState, atoms);
    }
    std::vector<Listed*> climbing;
    for (Listed& entry : listed) {
        const auto parent = treeParent(c, entry.tree);
        entry.raw = collectWindow(connection, entry.cookies, clientPids);
        if (!parent || !entry.raw) {
            entry.raw.reset(); // gone
        } else if (*parent != root) {
            entry.ancestor = *parent;
            if (!topIndex.contains(*parent)) {
                climbing.push_back(&entry);
            }
        }
    }
    // Clients nested deeper than one frame (rare): climb to the top.
    for (int depth = 0; depth < kMaxDepth && !climbing.empty(); ++depth) {
        std::vector<std::pair<Listed*, xcb_query_tree_cookie_t>> asked;
        for (Listed* entry : climbing) {
            asked.emplace_back(entry, xcb_query_tree(c, entry->ancestor));
        }
        climbing.clear();
        for (auto& [entry, cookie] : asked) {
            const auto parent = treeParent(c, cookie);
            if (!parent) {
                entry->raw.reset();
            } else if (*parent != root) {
                entry->ancestor = *parent;
                climbing.push_back(entry);
            }
        }
    }
    for (Listed* entry : climbing) {
        entry->raw.reset();
    }
    for (Listed& entry : listed) {
        const auto it = topIndex.find(entry.ancestor);
        if (!entry.raw || it == topIndex.end() || !tops[it->second].exists) {
            continue;
        }
        TopLevel& top = tops[it->second];
        const bool reparented = entry.raw->client != top.window;
        place(*entry.raw, {top.window, true, top.viewable, !reparented && top.overrideRedirect});
        top.windows.push_back(std::move(*entry.raw));
    }

    std::vector<std::pair<TopLevel*, Candidate>> more;
    std::vector<TopLevel*> framesToSearch;
    for (TopLevel& top : tops) {
        if (!top.exists || !top.windows.empty()) {
            continue;
        }
        if (top.hasWmState) {
            more.emplace_back(&top, Candidate{top.window, {top.window, true, top.viewable, top.overrideRedirect}});
        } else if (top.viewable && (top.overrideRedirect || !windowManager)) {
            more.emplace_back(&top, Candidate{top.window, {top.window, false, true, top.overrideRedirect}});
        } else if (readWmState && !top.overrideRedirect && top.inputOutput) {
            framesToSearch.push_back(&top);
        }
    }
    if (!framesToSearch.empty()) {
        auto found = findClientsInFrames(connection, framesToSearch);
        more.insert(more.end(), found.begin(), found.end());
    }
    return more;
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
    std::vector<std::pair<TopLevel*, Candidate>> more;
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
        if (auto candidate = singleCandidate(connection, window, tree, attributes, wmState, windowManager)) {
            more.emplace_back(&tops.front(), *candidate);
        }
    } else {
        const auto tree = xcb_query_tree(c, root);
        const auto stacking = XProperties::request(c, root, atoms[XAtom::NET_CLIENT_LIST_STACKING], kClientListLongs);
        const bool windowManager = hasWindowManager(c, ownerCookie);
        clientPids = takeClientPids(c, pidsCookie);
        snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, monitorsCookie));
        const std::vector<xcb_window_t> children = treeChildren(c, tree);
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
        more = readTops(connection, tops, clientList, windowManager, request.clientDetails, clientPids);
    }

    // Last round: the windows found apart from the client list, and WM_NAME
    // of the windows already read without a usable _NET_WM_NAME.
    std::vector<WindowCookies> cookies;
    cookies.reserve(more.size());
    for (const auto& [top, candidate] : more) {
        cookies.push_back(requestWindow(connection, candidate.client, request.clientDetails, true));
    }
    std::vector<std::pair<RawWindow*, PropertyCookie>> legacyNames;
    for (TopLevel& top : tops) {
        for (RawWindow& raw : top.windows) {
            if (!XProperties::utf8Text(raw.netWmName, atoms)) {
                legacyNames.emplace_back(&raw, XProperties::request(c, raw.client, XCB_ATOM_WM_NAME, kTextLongs));
            }
        }
    }
    if (!more.empty() || !legacyNames.empty()) {
        connection.awaitServer();
    }
    for (std::size_t i = 0; i < more.size(); ++i) {
        if (auto raw = collectWindow(connection, cookies[i], clientPids)) {
            place(*raw, more[i].second.placement);
            more[i].first->windows.push_back(std::move(*raw));
        }
    }
    for (auto& [raw, cookie] : legacyNames) {
        raw->wmName = XProperties::take(c, cookie);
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

    Rect frame = raw.clientRect;
    if (const auto extents = XProperties::frameExtents(raw.frameExtents)) {
        frame = Rect(frame.origin.x - extents->left, frame.origin.y - extents->top,
                     frame.size.width + extents->left + extents->right,
                     frame.size.height + extents->top + extents->bottom);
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
