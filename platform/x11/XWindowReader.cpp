#include "platform/x11/XWindowReader.h"

#include "platform/x11/Displays.h"
#include "platform/x11/XClientIds.h"
#include "platform/x11/XFrameClients.h"
#include "platform/x11/XReadPipeline.h"
#include "platform/x11/XWindowCache.h"
#include "platform/x11/XWindowSlots.h"

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace paneprobe {

namespace XWindowReader {

namespace {

constexpr std::uint32_t kClientListLongs = 1u << 16;

using ClientPids = std::unordered_map<std::uint32_t, std::uint32_t>;

// Pids of all local clients, keyed by their resource-id base.
ClientPids takeClientPids(xcb_connection_t* c, std::optional<xcb_res_query_client_ids_cookie_t> cookie) {
    ClientPids pids;
    if (!cookie) {
        return pids;
    }
    XReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c, *cookie, nullptr));
    return reply ? XClientIds::pids(*reply) : pids;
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

// Whether an EWMH window manager runs (XProperties::supportingWmWindow).
// While one replaces another the selection may be owned before the check
// is set; its client list is then not trusted.
bool hasLiveSupportingCheck(xcb_connection_t* c, const AtomTable& atoms, PropertyCookie rootCheck) {
    return XProperties::supportingWmWindow(c, atoms[XAtom::NET_SUPPORTING_WM_CHECK], rootCheck).has_value();
}

// Whether some client redirects the root's substructure: every window
// manager does, EWMH or not.
bool redirectsRoot(xcb_connection_t* c, xcb_get_window_attributes_cookie_t cookie) {
    XReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(c, cookie, nullptr));
    return reply && (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

bool hasSelectionOwner(xcb_connection_t* c, xcb_get_selection_owner_cookie_t cookie) {
    XReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

std::string localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// The requests of round one that hold for every window.
struct SharedCookies {
    PropertyCookie supportingCheck;
    xcb_get_window_attributes_cookie_t rootAttributes;
    xcb_get_selection_owner_cookie_t wmSelection;
    std::optional<xcb_res_query_client_ids_cookie_t> clientPids;
    std::optional<xcb_randr_get_monitors_cookie_t> monitors;
};

SharedCookies requestShared(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    return {XProperties::request(c, connection.root(), connection.atoms()[XAtom::NET_SUPPORTING_WM_CHECK], 1),
            xcb_get_window_attributes(c, connection.root()),
            xcb_get_selection_owner(c, connection.windowManagerSelection()), requestClientPids(connection),
            Displays::requestMonitors(connection)};
}

// What round one tells about every window.
struct SharedFacts {
    // A window manager runs: it redirects the root, owns WM_S<n> or has a
    // live supporting check. Any one of them is enough.
    bool windowManager = false;
    // It has a live supporting check: its client list is its own.
    bool ewmh = false;
    ClientPids clientPids;
};

SharedFacts takeShared(XConnection& connection, const SharedCookies& cookies, WindowSnapshot& snapshot) {
    xcb_connection_t* c = connection.connection();
    SharedFacts facts;
    facts.ewmh = hasLiveSupportingCheck(c, connection.atoms(), cookies.supportingCheck);
    const bool redirected = redirectsRoot(c, cookies.rootAttributes);
    const bool selected = hasSelectionOwner(c, cookies.wmSelection);
    facts.windowManager = facts.ewmh || redirected || selected;
    facts.clientPids = takeClientPids(c, cookies.clientPids);
    snapshot.origin = Displays::globalOrigin(Displays::takeMonitors(c, cookies.monitors));
    return facts;
}

// Round one for one window alone: where it sits in the tree, when it is listed.
std::vector<Candidate> findOne(XConnection& connection, xcb_window_t window, const SharedCookies& shared,
                               std::vector<TopLevel>& tops, SharedFacts& facts, WindowSnapshot& snapshot) {
    xcb_connection_t* c = connection.connection();
    const auto tree = xcb_query_tree(c, window);
    const auto attributes = xcb_get_window_attributes(c, window);
    const auto wmState = XProperties::request(c, window, connection.atoms()[XAtom::WM_STATE], 2);
    facts = takeShared(connection, shared, snapshot);
    tops.resize(1);
    const auto candidate =
        singleCandidate(connection, tops.front(), window, tree, attributes, wmState, facts.windowManager);
    return candidate ? std::vector<Candidate>{*candidate} : std::vector<Candidate>{};
}

// Round one for the whole tree: the root's children in stacking order and
// the windows to list among them.
std::vector<Candidate> findAll(XConnection& connection, XWindowCache* cache, const SharedCookies& shared,
                               std::vector<TopLevel>& tops, SharedFacts& facts, WindowSnapshot& snapshot) {
    xcb_connection_t* c = connection.connection();
    const xcb_window_t root = connection.root();
    const auto tree = xcb_query_tree(c, root);
    const auto stacking =
        XProperties::request(c, root, connection.atoms()[XAtom::NET_CLIENT_LIST_STACKING], kClientListLongs);
    // The attributes of the last read's tops, asked ahead: every one of
    // them was in the tree then, so the list of clients adds nothing here.
    std::unordered_map<xcb_window_t, xcb_get_window_attributes_cookie_t> ahead;
    if (cache) {
        for (const xcb_window_t top : cache->tops()) {
            ahead.emplace(top, xcb_get_window_attributes(c, top));
        }
        connection.awaitMark(connection.markServer());
    }
    facts = takeShared(connection, shared, snapshot);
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
    if (facts.ewmh && stackingValue.type == XCB_ATOM_WINDOW) {
        clientList = XProperties::values32(stackingValue, XCB_ATOM_WINDOW);
    }
    return readTops(connection, tops, clientList, facts.windowManager);
}

// One listed window while its facts are read.
struct PendingWindow {
    Candidate candidate;
    // What the cache knows of it; null when nothing is kept.
    CacheEntry* known = nullptr;
    WindowCookies cookies;
    RawWindow raw;
    // Its replies came: it still exists.
    bool present = false;
    // WM_NAME, asked in a round of its own when _NET_WM_NAME is unusable.
    std::optional<PropertyCookie> legacyName;
};

// The listed windows' facts, in one round; WM_NAME only where the cache
// already tells that _NET_WM_NAME is unusable.
void readFacts(XConnection& connection, XWindowCache* cache, const ClientPids& clientPids, bool clientDetails,
               std::vector<PendingWindow>& pending) {
    const AtomTable& atoms = connection.atoms();
    inBatches(
        connection, pending.size(),
        [&](std::size_t i) {
            PendingWindow& p = pending[i];
            const xcb_window_t client = p.candidate.client;
            p.raw.resourcePid = pidOf(client, clientPids, connection.resourceIdMask());
            if (cache) {
                p.known = &cache->entry(client);
                p.known->used = true;
            }
            const XProperty* name = p.known ? p.known->property(atoms[XAtom::NET_WM_NAME]) : nullptr;
            const bool withWmName = name && !XProperties::utf8Text(*name, atoms);
            const bool inFrame = p.candidate.placement.frame != client;
            p.cookies = requestWindow(
                connection, p.candidate, p.known,
                wantedSlots(clientDetails, p.raw.resourcePid.has_value(), withWmName, inFrame), p.raw);
            return p.cookies.asked;
        },
        [&](std::size_t i) {
            PendingWindow& p = pending[i];
            p.present = collectWindow(connection, p.candidate, p.known, p.cookies, p.raw);
        });
}

// WM_NAME of the windows whose _NET_WM_NAME this read asked for and found
// unusable, in one more round.
void readLegacyNames(XConnection& connection, std::vector<PendingWindow>& pending) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    std::vector<PendingWindow*> legacy;
    for (PendingWindow& p : pending) {
        const bool asked = p.cookies.properties[static_cast<std::size_t>(Slot::NetWmName)].has_value();
        if (p.present && asked && !XProperties::utf8Text(p.raw.netWmName, atoms)) {
            legacy.push_back(&p);
        }
    }
    inBatches(
        connection, legacy.size(),
        [&](std::size_t i) {
            legacy[i]->legacyName =
                XProperties::request(c, legacy[i]->raw.client, XCB_ATOM_WM_NAME, kTextLongs);
            return true;
        },
        [&](std::size_t i) {
            PendingWindow& p = *legacy[i];
            p.raw.wmName = XProperties::take(c, *p.legacyName);
            if (p.known) {
                p.known->setProperty(XCB_ATOM_WM_NAME, p.raw.wmName);
            }
        });
}

// The frames that hold their clients as a window manager's do, and the pid
// of their maker. A client may write Iconic into the WM_STATE of a window it
// puts into another client's unmapped window: an unmapped frame counts only
// when its maker also shows a mapped frame, or a mapped window of its own
// that is no client (twm's icon manager while every client is iconified).
void nameFrameOwners(XConnection& connection, const ClientPids& clientPids,
                     std::vector<PendingWindow>& pending) {
    const AtomTable& atoms = connection.atoms();
    const std::uint32_t idMask = connection.resourceIdMask();
    auto framed = [&](const PendingWindow& p) {
        const TopLevel& top = *p.candidate.top;
        return p.present && p.raw.client != top.window && isManagedState(p.raw.wmState, atoms) &&
               holdsAsFrame(top, p.raw.client, isIconicState(p.raw.wmState, atoms), idMask);
    };
    std::unordered_set<std::uint32_t> shownMakers;
    for (const PendingWindow& p : pending) {
        const TopLevel& top = *p.candidate.top;
        const bool ownWindow = p.present && p.raw.client == top.window && !p.raw.managed;
        if (top.viewable && !top.overrideRedirect && (framed(p) || ownWindow)) {
            shownMakers.insert(top.window & ~idMask);
        }
    }
    for (PendingWindow& p : pending) {
        const xcb_window_t frame = p.candidate.top->window;
        if (framed(p) && (p.candidate.top->viewable || shownMakers.contains(frame & ~idMask))) {
            p.raw.framed = true;
            p.raw.framePid = pidOf(frame, clientPids, idMask);
        }
    }
}

// The windows that are still there, front to back: the tops from the top
// of the stack, each one's windows from its topmost (the last found).
void listFrontToBack(std::vector<PendingWindow>& pending, const std::vector<TopLevel>& tops,
                     WindowSnapshot& snapshot) {
    std::vector<PendingWindow*> present;
    present.reserve(pending.size());
    for (PendingWindow& p : pending) {
        if (p.present) {
            present.push_back(&p);
        }
    }
    auto stackIndex = [&tops](const PendingWindow* p) { return p->candidate.top - tops.data(); };
    // Bottom to top, and in the order found within a top; then reversed.
    std::stable_sort(present.begin(), present.end(), [&](const PendingWindow* a, const PendingWindow* b) {
        return stackIndex(a) < stackIndex(b);
    });
    snapshot.windows.reserve(present.size());
    for (auto p = present.rbegin(); p != present.rend(); ++p) {
        snapshot.windows.push_back(std::move((*p)->raw));
    }
}

} // namespace

WindowSnapshot read(XConnection& connection, const Request& request) {
    WindowSnapshot snapshot;
    if (!connection.connection()) {
        return snapshot;
    }
    snapshot.hostName = localHostName();
    // One window alone is read afresh; a full read keeps what it learns.
    XWindowCache* cache = request.only ? nullptr : connection.windowCache();
    if (cache) {
        connection.drainEvents();
        cache->startRead();
    }

    // Round one: the stacking order (or the one window) and the facts that
    // hold for every window.
    const SharedCookies shared = requestShared(connection);
    std::vector<TopLevel> tops;
    SharedFacts facts;
    const std::vector<Candidate> candidates =
        request.only ? findOne(connection, *request.only, shared, tops, facts, snapshot)
                     : findAll(connection, cache, shared, tops, facts, snapshot);

    std::vector<PendingWindow> pending(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        pending[i].candidate = candidates[i];
    }
    readFacts(connection, cache, facts.clientPids, request.clientDetails, pending);
    readLegacyNames(connection, pending);
    nameFrameOwners(connection, facts.clientPids, pending);
    if (cache) {
        cache->forgetUnused(connection.connection());
    }
    listFrontToBack(pending, tops, snapshot);
    snapshot.clientPids = std::move(facts.clientPids);
    return snapshot;
}

} // namespace XWindowReader

} // namespace paneprobe
