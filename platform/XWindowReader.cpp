#include "platform/XWindowReader.h"

#include "platform/Displays.h"
#include "platform/XFrameClients.h"
#include "platform/XReadPipeline.h"
#include "platform/XWindowCache.h"
#include "platform/XWindowSlots.h"

#include <xcb/res.h>

#include <unistd.h>

#include <cstddef>
#include <unordered_map>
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

// Whether a window manager runs (XProperties::supportingWmWindow). While
// one replaces another the selection may be owned before the check is set;
// then the tree is read as without a window manager.
bool hasLiveSupportingCheck(xcb_connection_t* c, const AtomTable& atoms, PropertyCookie rootCheck) {
    return XProperties::supportingWmWindow(c, atoms[XAtom::NET_SUPPORTING_WM_CHECK], rootCheck).has_value();
}

std::string localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

} // namespace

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

} // namespace XWindowReader

} // namespace paneprobe
