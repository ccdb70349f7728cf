#include "platform/x11/XFrameClients.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace paneprobe::XWindowReader {

namespace {

// ICCCM WM_STATE values.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

// A window inside a frame that a search looks at.
struct Node {
    TopLevel* top = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    int depth = 0; // 0: the top itself
    // What the cache knows of it; null when nothing is kept.
    CacheEntry* known = nullptr;
    std::optional<PropertyCookie> wmState;
    // It carries WM_STATE (Normal or Iconic).
    bool managed = false;
    bool iconic = false;
    // Its children are looked at next.
    bool deeper = false;
    std::optional<xcb_query_tree_cookie_t> treeCookie;
};

Node makeNode(XWindowCache* cache, TopLevel* top, xcb_window_t window, int depth) {
    Node made;
    made.top = top;
    made.window = window;
    made.depth = depth;
    if (cache) {
        made.known = &cache->entry(window);
        made.known->used = true;
    }
    return made;
}

// The WM_STATE of each window of a level: from the cache, else asked.
void readWmStates(XConnection& connection, std::vector<Node>& level) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_atom_t wmStateAtom = atoms[XAtom::WM_STATE];
    inBatches(
        connection, level.size(),
        [&](std::size_t i) {
            Node& n = level[i];
            if (const XProperty* kept = n.known ? n.known->property(wmStateAtom) : nullptr) {
                n.managed = isManagedState(*kept, atoms);
                n.iconic = isIconicState(*kept, atoms);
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
                n.managed = isManagedState(value, atoms);
                n.iconic = isIconicState(value, atoms);
                if (n.known) {
                    n.known->setProperty(wmStateAtom, std::move(value));
                }
            }
        });
}

// The clients a level shows: a top that carries WM_STATE is the client;
// else the managed windows of this level inside it are. Returns the frames
// whose clients turned up.
std::unordered_set<TopLevel*> takeClients(const std::vector<Node>& level, std::vector<Candidate>& found) {
    std::unordered_set<TopLevel*> resolved;
    for (const Node& n : level) {
        if (n.managed && n.depth == 0) {
            TopLevel& top = *n.top;
            found.push_back({&top, top.window, {top.window, true, top.viewable, top.overrideRedirect}, true});
            resolved.insert(&top);
        }
    }
    std::unordered_set<TopLevel*> resolvedHere;
    for (const Node& n : level) {
        if (n.managed && n.depth > 0 && !resolved.contains(n.top)) {
            TopLevel& top = *n.top;
            found.push_back(
                {&top, n.window, {top.window, true, top.viewable, false}, n.depth == 1, false, n.iconic});
            resolvedHere.insert(&top);
        }
    }
    resolved.insert(resolvedHere.begin(), resolvedHere.end());
    return resolved;
}

// The children of the level's windows in frames whose client has not
// turned up, down to kMaxDepth: from the cache, else asked.
std::vector<Node> nextLevel(XConnection& connection, std::vector<Node>& level,
                            const std::unordered_set<TopLevel*>& resolved) {
    xcb_connection_t* c = connection.connection();
    XWindowCache* cache = connection.windowCache();
    for (Node& n : level) {
        n.deeper = n.depth >= 1 && n.depth < kMaxDepth && !n.managed && !resolved.contains(n.top);
        if (n.deeper && !(n.known && n.known->children)) {
            watch(c, n.window, n.known);
            n.treeCookie = xcb_query_tree(c, n.window);
        }
    }
    std::vector<Node> next;
    auto descend = [&](const Node& parent, const std::vector<xcb_window_t>& children) {
        for (const xcb_window_t child : children) {
            next.push_back(makeNode(cache, parent.top, child, parent.depth + 1));
        }
    };
    for (const Node& n : level) {
        if (!n.deeper) {
            continue;
        }
        if (n.treeCookie) {
            auto children = treeChildren(c, *n.treeCookie);
            if (!children) {
                continue; // vanished
            }
            if (!n.known) {
                descend(n, *children);
                continue;
            }
            n.known->children = std::move(children);
        }
        descend(n, *n.known->children);
    }
    return next;
}

} // namespace

bool isManagedState(const XProperty& property, const AtomTable& atoms) {
    const auto state = XProperties::first32(property, atoms[XAtom::WM_STATE]);
    return state && (*state == kNormalState || *state == kIconicState);
}

bool isIconicState(const XProperty& property, const AtomTable& atoms) {
    return XProperties::first32(property, atoms[XAtom::WM_STATE]) == kIconicState;
}

bool holdsAsFrame(const TopLevel& top, xcb_window_t client, bool iconic, std::uint32_t idMask) {
    return !top.overrideRedirect && (top.viewable || iconic) && (top.window & ~idMask) != (client & ~idMask);
}

std::vector<Candidate> findClients(XConnection& connection, const std::vector<TopLevel*>& frames) {
    XWindowCache* cache = connection.windowCache();
    std::vector<Candidate> found;
    std::vector<Node> level;
    for (TopLevel* top : frames) {
        level.push_back(makeNode(cache, top, top->window, 0));
        for (const xcb_window_t child : top->children) {
            level.push_back(makeNode(cache, top, child, 1));
        }
    }
    while (!level.empty()) {
        readWmStates(connection, level);
        const std::unordered_set<TopLevel*> resolved = takeClients(level, found);
        level = nextLevel(connection, level, resolved);
    }
    return found;
}

namespace {

// Whether a mapped top without WM_STATE holds a client as a frame does, by
// the search a full read makes of it; a top that vanished holds one (it is
// not listed).
bool holdsClient(XConnection& connection, TopLevel& top) {
    xcb_connection_t* c = connection.connection();
    auto children = treeChildren(c, xcb_query_tree(c, top.window));
    if (!children) {
        return true;
    }
    top.exists = true;
    top.viewable = true;
    top.overrideRedirect = false;
    top.children = std::move(*children);
    const std::uint32_t idMask = connection.resourceIdMask();
    const std::vector<Candidate> found = findClients(connection, {&top});
    return std::any_of(found.begin(), found.end(), [&](const Candidate& candidate) {
        return candidate.client == top.window ||
               holdsAsFrame(top, candidate.client, candidate.iconic, idMask);
    });
}

} // namespace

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
    if (frame == window && viewable &&
        (overrideRedirect || !windowManager || !holdsClient(connection, top))) {
        return Candidate{&top, window, {frame, false, viewable, overrideRedirect}, true};
    }
    return std::nullopt;
}

namespace {

// The attributes, geometry and (under a window manager) children of every
// top, from the cache where it holds them; a top that vanished is left with
// exists false.
void readTopFacts(XConnection& connection, std::vector<TopLevel>& tops, bool windowManager) {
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
}

// Managed clients found through the list (or by a search for WM_STATE) are
// kept for the frame, so that a list that stops naming them later neither
// hides them nor costs a search.
void rememberClients(TopLevel& top, std::vector<xcb_window_t> clients, bool searched) {
    if (top.known) {
        top.known->clients = std::move(clients);
        top.known->searched = searched;
    }
}

// The windows a search looked at stay watched: a WM_STATE that turns up on
// one of them drops every frame's clients.
void keepSearched(XWindowCache& cache, const TopLevel& top) {
    std::vector<std::pair<xcb_window_t, int>> pending{{top.window, 0}};
    while (!pending.empty()) {
        const auto [window, depth] = pending.back();
        pending.pop_back();
        CacheEntry* entry = cache.find(window);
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
}

Candidate managedCandidate(TopLevel& top, xcb_window_t client) {
    return Candidate{&top,
                     client,
                     {top.window, true, top.viewable, client == top.window && top.overrideRedirect},
                     true,
                     true};
}

// The clients kept for a frame, with the WM_STATE each had when found (any
// change of a WM_STATE drops them all). False when one's state is no longer
// kept: the frame is searched again.
bool keptClients(TopLevel& top, XWindowCache& cache, const AtomTable& atoms,
                 std::vector<Candidate>& candidates) {
    std::vector<Candidate> kept;
    for (const xcb_window_t client : *top.known->clients) {
        Candidate candidate = managedCandidate(top, client);
        if (top.known->searched && client != top.window) {
            const CacheEntry* entry = cache.find(client);
            const XProperty* state = entry ? entry->property(atoms[XAtom::WM_STATE]) : nullptr;
            if (!state) {
                return false;
            }
            candidate.fromClientList = false;
            candidate.iconic = isIconicState(*state, atoms);
        }
        kept.push_back(candidate);
    }
    candidates.insert(candidates.end(), kept.begin(), kept.end());
    return true;
}

// The windows one existing top lists: itself or its children when the
// client list names them, itself when no window manager manages it, else
// the clients kept for the frame. False when the frame must be searched.
bool listTop(TopLevel& top, const std::unordered_set<xcb_window_t>& listed, bool windowManager,
             XWindowCache* cache, const AtomTable& atoms, std::vector<Candidate>& candidates) {
    if (listed.contains(top.window)) {
        candidates.push_back(managedCandidate(top, top.window));
        rememberClients(top, {top.window}, false);
        return true;
    }
    std::vector<xcb_window_t> listedChildren;
    for (const xcb_window_t child : top.children) {
        if (listed.contains(child)) {
            candidates.push_back(managedCandidate(top, child));
            listedChildren.push_back(child);
        }
    }
    if (!listedChildren.empty()) {
        rememberClients(top, std::move(listedChildren), false);
        return true;
    }
    if (top.viewable && (top.overrideRedirect || !windowManager)) {
        candidates.push_back({&top, top.window, {top.window, false, true, top.overrideRedirect}, true});
        return true;
    }
    if (!windowManager || top.overrideRedirect || !top.inputOutput) {
        return true; // nothing to list
    }
    if (!(top.known && top.known->clients) || !keptClients(top, *cache, atoms, candidates)) {
        return false;
    }
    if (top.known->searched) {
        keepSearched(*cache, top);
    }
    return true;
}

// Searches the frames for their clients and keeps what it found for each.
void searchFrames(XConnection& connection, const std::vector<TopLevel*>& frames,
                  std::vector<Candidate>& candidates) {
    if (frames.empty()) {
        return;
    }
    const std::vector<Candidate> found = findClients(connection, frames);
    // A frame's clients are kept only when they are its children (or the
    // frame itself): deeper ones hang on windows whose changes the frame
    // does not see.
    std::unordered_map<TopLevel*, std::vector<xcb_window_t>> near;
    std::unordered_set<TopLevel*> deep;
    for (const Candidate& candidate : found) {
        if (candidate.nearTop) {
            near[candidate.top].push_back(candidate.client);
        } else {
            deep.insert(candidate.top);
        }
    }
    for (TopLevel* top : frames) {
        if (!deep.contains(top)) {
            rememberClients(*top, near.contains(top) ? near[top] : std::vector<xcb_window_t>{}, true);
        }
    }
    candidates.insert(candidates.end(), found.begin(), found.end());
}

// Drops the clients that a search found in tops that hold them as no frame
// does, then lists each mapped top that holds no client as its own window:
// the window manager's own windows (icons, icon managers), and every window
// of a session whose manager is only announced.
void listOwnWindows(std::vector<TopLevel>& tops, std::uint32_t idMask, std::vector<Candidate>& candidates) {
    std::erase_if(candidates, [idMask](const Candidate& c) {
        return !c.fromClientList && c.client != c.top->window &&
               !holdsAsFrame(*c.top, c.client, c.iconic, idMask);
    });
    std::unordered_set<const TopLevel*> listing;
    for (const Candidate& candidate : candidates) {
        listing.insert(candidate.top);
    }
    for (TopLevel& top : tops) {
        if (top.exists && top.viewable && !top.overrideRedirect && !listing.contains(&top)) {
            candidates.push_back({&top, top.window, {top.window, false, true, false}, true});
        }
    }
}

} // namespace

std::vector<Candidate> readTops(XConnection& connection, std::vector<TopLevel>& tops,
                                const std::optional<std::vector<xcb_window_t>>& clientList,
                                bool windowManager) {
    readTopFacts(connection, tops, windowManager);
    const std::unordered_set<xcb_window_t> listed =
        clientList ? std::unordered_set<xcb_window_t>(clientList->begin(), clientList->end())
                   : std::unordered_set<xcb_window_t>{};
    std::vector<Candidate> candidates;
    std::vector<TopLevel*> framesToSearch;
    for (TopLevel& top : tops) {
        if (top.exists &&
            !listTop(top, listed, windowManager, connection.windowCache(), connection.atoms(), candidates)) {
            framesToSearch.push_back(&top);
        }
    }
    searchFrames(connection, framesToSearch, candidates);
    listOwnWindows(tops, connection.resourceIdMask(), candidates);
    return candidates;
}

} // namespace paneprobe::XWindowReader
