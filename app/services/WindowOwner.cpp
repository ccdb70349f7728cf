#include "app/services/WindowOwner.h"

#include "platform/process/DisplayConnections.h"
#include "platform/process/ProcFs.h"
#include "platform/process/SeenClients.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

// The rules. A process gets Quit, Force Quit and Restart for a window only
// when every one of them holds; each refusal leaves Close Window alone.
//  1. The server names it. A pid the window only claims (_NET_WM_PID, with
//     no pid from the server for its client) proves nothing: any client may
//     write any window's properties, so a claim names no process to signal.
//  2. For this window. The server's pid for the window's client is the
//     process's.
//  3. Still the process it was. The process under the pid has the start time
//     the pid's process had when the program first saw the client
//     (SeenClients); another start time means the pid passed on, and the
//     server's record is stale.
//  4. What it holds can be read. Another user's descriptors cannot be read,
//     and the server's end of a connection made from another network
//     namespace is listed only there: unknown is not none.
//  5. It holds a connection to this display at all.
//  6. Its own connections are as many as the server names after its pid. A
//     connection counts for the process only when no running process but it
//     and its descendants holds it (an inherited connection of a running
//     parent is the parent's); a child that shares the process's connection
//     takes nothing from it. Fewer: a record under its pid is someone else's
//     (stale, handed on or inherited), and which windows are its own cannot
//     be told.
//  7. Nothing handed down. A descendant that holds connections the process
//     does not hold, more than the server names after the descendant's pid,
//     may hold one the process made and handed down, whose record names the
//     process.
// Without a window, rules 3 to 7 hold for every client of the pid. The limit
// of what the server reports is in ARCHITECTURE.md.

namespace paneprobe::WindowOwner {

namespace {

const char* const kOnlyClose = " Only the window itself can be closed from here.";

} // namespace

std::optional<std::string> processSpaceReason(XConnection& connection) {
    // Without a connection there is no server to tell; the connection check
    // refuses every signal then.
    if (!connection.isConnected() || connection.sharesProcessSpace())
        return std::nullopt;
    if (!connection.serverPid())
        return std::string("The X server does not report which process Paneprobe's own connection comes "
                           "from (a display reached over the network), so the process IDs it reports cannot "
                           "be looked up here.") +
               kOnlyClose;
    return std::string("The X server reports Paneprobe under process ID ") +
           std::to_string(*connection.serverPid()) +
           ", not its own, so Paneprobe runs in another process space (a container, a sandbox or another "
           "computer) and the process IDs the server reports cannot be looked up here." +
           kOnlyClose;
}

namespace {

std::string named(const ProcessDetails& details) {
    return details.name + " (PID " + std::to_string(details.pid) + ")";
}

std::string connections(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " connection" : " connections");
}

std::string cannotTell() {
    return std::string("Paneprobe cannot tell which process holds the window's connection to this display "
                       "(a display reached over the network).") +
           kOnlyClose;
}

std::string ambiguous(const ProcessDetails& details, const std::string& why) {
    return "The X server's record of process ID " + std::to_string(details.pid) + " is ambiguous: " + why +
           ", so it cannot be told which windows are " + details.name + "'s." + kOnlyClose;
}

// Rule 1.
std::string claimReason(const ProcessDetails& details) {
    return "The window only claims process ID " + std::to_string(details.pid) +
           " (_NET_WM_PID), which any client can write, and the X server does not report which process "
           "holds its connection, so it cannot be told that " +
           details.name + " owns the window." + kOnlyClose;
}

// Rule 3.
bool isStale(const ProcessDetails& details, const std::optional<std::uint32_t>& window,
             XConnection& connection) {
    const auto now = ProcFs::startMicros(details.pid);
    if (window) {
        const auto seen =
            SeenClients::sighting(*window & ~connection.resourceIdMask(), std::uint32_t(details.pid));
        return seen.startMicros != now;
    }
    const auto starts = SeenClients::startsOf(std::uint32_t(details.pid));
    return std::any_of(starts.begin(), starts.end(), [&](const auto& start) { return start != now; });
}

std::string staleReason(const ProcessDetails& details) {
    return "The X server's record of process ID " + std::to_string(details.pid) +
           " is stale: when Paneprobe first saw the window's connection, that process ID belonged to a "
           "process that started at another time, so " +
           details.name + " does not own the window." + kOnlyClose;
}

// The process and its descendants, by the parents of all processes.
std::set<std::int32_t> familyOf(std::int32_t pid,
                                const std::unordered_map<std::int32_t, std::int32_t>& parents) {
    std::multimap<std::int32_t, std::int32_t> children;
    for (const auto& [child, parent] : parents)
        children.emplace(parent, child);
    std::set<std::int32_t> family{pid};
    std::vector<std::int32_t> pending{pid};
    while (!pending.empty()) {
        const std::int32_t next = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(next);
        for (auto it = first; it != last; ++it) {
            if (family.insert(it->second).second)
                pending.push_back(it->second);
        }
    }
    return family;
}

// Whether `ancestor` is above `pid` in the tree.
bool isAncestor(std::int32_t ancestor, std::int32_t pid,
                const std::unordered_map<std::int32_t, std::int32_t>& parents) {
    // A tree read while it changes may hold a loop; it is never deeper.
    for (std::size_t depth = 0; depth < parents.size(); ++depth) {
        const auto parent = parents.find(pid);
        if (parent == parents.end() || parent->second <= 0)
            return false;
        if (parent->second == ancestor)
            return true;
        pid = parent->second;
    }
    return false;
}

// Rules 4 to 7.
std::optional<std::string> countReason(const ProcessDetails& details, XConnection& connection) {
    const auto pids = connection.clientPids();
    const auto clients = DisplayConnections::clients(connection);
    if (!pids || !clients)
        return cannotTell();
    auto reportedUnder = [&](std::int32_t pid) {
        return std::size_t(std::count_if(pids->begin(), pids->end(), [pid](const auto& client) {
            return client.second == std::uint32_t(pid);
        }));
    };

    // Rule 4.
    if (ProcFs::sharesNetwork(details.pid) == false)
        return "Paneprobe cannot tell which connections to this display " + named(details) +
               " holds: it runs in another network namespace, where the X server's end of them is listed, "
               "so it cannot be told whether it owns the window." +
               kOnlyClose;
    const DisplayConnections::Holders holders = DisplayConnections::holders(*clients, ProcFs::allSockets());
    if (holders.parents.contains(details.pid) && !holders.readable.contains(details.pid))
        return "Paneprobe cannot read which connections to this display " + named(details) +
               " holds, so it cannot be told whether it owns the window." + kOnlyClose;

    // Rule 5.
    const std::set<std::uint64_t> held = holders.heldBy(details.pid);
    if (held.empty())
        return named(details) + " holds no connection to this display, so it does not own the window." +
               kOnlyClose;

    // Rule 6.
    const std::set<std::int32_t> family = familyOf(details.pid, holders.parents);
    auto inFamily = [&](std::int32_t pid) { return family.contains(pid); };
    const std::size_t own = std::size_t(std::count_if(held.begin(), held.end(), [&](std::uint64_t inode) {
        const auto& by = holders.byConnection.at(inode);
        return std::all_of(by.begin(), by.end(), inFamily);
    }));
    const std::size_t reported = reportedUnder(details.pid);
    if (reported == 0 || own < reported)
        return ambiguous(details, "it names " + connections(reported) + " after it, and " + details.name +
                                      " holds " + std::to_string(own) +
                                      (own < held.size() ? " of its own" : "") +
                                      " (a stale, handed-on or inherited connection)");

    // Rule 7: each connection the process does not hold counts for the
    // holder in its family nearest to it.
    std::map<std::int32_t, std::size_t> handedDown;
    for (const auto& [inode, by] : holders.byConnection) {
        if (std::find(by.begin(), by.end(), details.pid) != by.end())
            continue;
        for (const std::int32_t holder : by) {
            if (!inFamily(holder))
                continue;
            const bool nearer = std::any_of(by.begin(), by.end(), [&](std::int32_t other) {
                return other != holder && inFamily(other) && isAncestor(other, holder, holders.parents);
            });
            if (!nearer)
                ++handedDown[holder];
        }
    }
    for (const auto& [descendant, count] : handedDown) {
        const std::size_t reportedThere = reportedUnder(descendant);
        if (count > reportedThere)
            return ambiguous(
                details, "process ID " + std::to_string(descendant) + ", a descendant of " + details.name +
                             ", holds " + connections(count) + " to this display that " + details.name +
                             " does not hold, and the server names " + std::to_string(reportedThere) +
                             " after it (" + details.name + " may have made one and handed it down)");
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> connectionReason(const ProcessDetails& details, XConnection& connection) {
    if (!connection.isConnected())
        return std::string(
                   "Paneprobe is not connected to the display, so it cannot tell which process holds the "
                   "window's connection.") +
               kOnlyClose;
    if (details.window) {
        // Rule 1.
        const auto serverPid = connection.clientPidOf(*details.window);
        if (!serverPid)
            return claimReason(details);
        // Rule 2.
        if (*serverPid != std::uint32_t(details.pid))
            return "The X server reports process ID " + std::to_string(*serverPid) +
                   " for the window's connection, so " + named(details) + " does not own the window." +
                   kOnlyClose;
    }
    // Rule 3.
    if (isStale(details, details.window, connection))
        return staleReason(details);
    return countReason(details, connection);
}

std::string unreportedReason() {
    return std::string("The X server does not report which process holds this window's connection (a client "
                       "reached over the network, or a server without X-Resource), and the window names no "
                       "process on this computer.") +
           kOnlyClose;
}

bool isClaimed(std::uint32_t window, XConnection& connection) {
    return !connection.clientPidOf(window).has_value();
}

std::string claimedNote() {
    return "Claimed by the window (_NET_WM_PID); the X server does not know which process holds its "
           "connection";
}

} // namespace paneprobe::WindowOwner
