// Telling the X server's clients by the sockets they hold.
#include "platform/process/DisplayConnections.h"

#include "platform/process/ProcFs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <limits>

namespace paneprobe::DisplayConnections {

namespace {

// A single NUL before this prefix marks the abstract form of the same address, which twin
// converts.
constexpr std::string_view kSocketFolder = "/tmp/.X11-unix/X";

// Matched as a text prefix; the display number after it must be non-empty and all ASCII digits, so
// "/tmp/.X11-unix/X0" qualifies while "/tmp/.X11-unix/X" and "/tmp/.X11-unix/X0.lock" do not.
bool isDisplayPath(std::string_view path) {
    if (!path.starts_with(kSocketFolder) || path.size() == kSocketFolder.size())
        return false;
    const std::string_view number = path.substr(kSocketFolder.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kernel's own encoding of a device number, as the diagnostics give it.
std::optional<UnixSocket::File> fileOf(const std::string& path) {
    // The path is looked up in this process's mount namespace; a failed stat, or anything there
    // that is not a socket, gives no file.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    // For example major 0, minor 27 gives 27, and major 8, minor 1 gives 8 << 20 | 1 = 8388609;
    // the inode keeps its low 32 bits.
    return UnixSocket::File{(major(status.st_dev) << 20) | minor(status.st_dev),
                            std::uint32_t(status.st_ino)};
}

// Linear search with the first match winning; the pointer it returns is valid only while the
// vector is left unchanged.
const UnixSocket* find(const std::vector<UnixSocket>& sockets, std::uint64_t inode) {
    const auto it = std::find_if(sockets.begin(), sockets.end(),
                                 [inode](const UnixSocket& s) { return s.inode == inode; });
    return it == sockets.end() ? nullptr : &*it;
}

} // namespace

// Only a display path, with or without one leading NUL, has a twin; the result adds or strips that
// byte, so the twin of a twin is the name itself.
std::optional<std::string> twin(std::string_view name) {
    if (!name.empty() && name.front() == '\0' && isDisplayPath(name.substr(1)))
        return std::string(name.substr(1));
    if (isDisplayPath(name))
        return std::string(1, '\0') + std::string(name);
    return std::nullopt;
}

std::optional<std::set<std::uint64_t>> clientSockets(const std::vector<UnixSocket>& sockets,
                                                     std::uint64_t own,
                                                     std::optional<UnixSocket::File> displayFile) {
    // The chain runs from our own end, through its peer, to the server's accepting end, whose
    // bound name is the display address; an unconnected socket or an unnamed server end gives
    // none.
    const UnixSocket* ours = find(sockets, own);
    if (!ours || !ours->peer)
        return std::nullopt;
    const UnixSocket* server = find(sockets, *ours->peer);
    if (!server || !server->name || server->name->empty())
        return std::nullopt;
    const std::string& address = *server->name;
    const std::optional<std::string> other = twin(address);
    const bool abstract = address.front() == '\0';
    // For a path-bound server, the file of its own end replaces any file the caller passed.
    if (!abstract && server->file)
        displayFile = server->file;

    std::set<std::uint64_t> clients;
    // Every connected socket bound to the address or its twin is an accepted server end, and its
    // peer is a client end to collect.
    for (const UnixSocket& socket : sockets) {
        // When there is no twin, the comparison with it never holds, so only the address itself
        // matches.
        if (!socket.name || !socket.peer || (*socket.name != address && *socket.name != other))
            continue;
        // Abstract names are one per network namespace, the one listed; a
        // path is one file only in its own mount namespace.
        if (socket.name->front() != '\0' && (!displayFile || socket.file != displayFile))
            continue;
        clients.insert(*socket.peer);
    }
    return clients;
}

std::optional<std::set<std::uint64_t>> clients(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c)
        return std::nullopt;
    const auto own = UnixSockets::inodeOf(xcb_get_file_descriptor(c));
    const auto sockets = UnixSockets::list();
    if (!own || !sockets)
        return std::nullopt;
    // The path twin of an abstract address, in this mount namespace.
    std::optional<UnixSocket::File> displayFile;
    // This repeats the first steps of clientSockets only to learn the server's name: for an
    // abstract address the path twin is stat'ed here, while a path address needs nothing, as
    // clientSockets takes the file of the server's end.
    if (const UnixSocket* ours = find(*sockets, *own); ours && ours->peer) {
        if (const UnixSocket* server = find(*sockets, *ours->peer); server && server->name) {
            if (auto path = twin(*server->name); path && path->front() != '\0')
                displayFile = fileOf(*path);
        }
    }
    return clientSockets(*sockets, *own, displayFile);
}

std::set<std::uint64_t> Holders::heldBy(std::int32_t pid) const {
    std::set<std::uint64_t> held;
    for (const auto& [connection, pids] : byConnection) {
        if (std::find(pids.begin(), pids.end(), pid) != pids.end())
            held.insert(connection);
    }
    return held;
}

Holders holders(const std::set<std::uint64_t>& clients,
                const std::vector<ProcFs::ProcessSockets>& processes) {
    Holders result;
    for (const ProcFs::ProcessSockets& process : processes) {
        // Every listed process gets a parent, 0 when allSockets left it unread, so a walk up the
        // tree stops there.
        result.parents[process.pid] = process.ppid;
        if (!process.sockets)
            continue;
        // Readable means its sockets were listed, even when none of them is one of the server's.
        result.readable.insert(process.pid);
        // A descriptor duplicated is still one connection.
        const std::set<std::uint64_t> held(process.sockets->begin(), process.sockets->end());
        for (const std::uint64_t inode : held) {
            if (clients.contains(inode))
                result.byConnection[inode].push_back(process.pid);
        }
    }
    return result;
}

std::vector<std::int32_t> clientProcesses(XConnection& connection,
                                          const std::unordered_set<std::int32_t>& skipped) {
    if (!connection.isConnected() || !connection.pidsAreOurs())
        return {};
    const auto pids = connection.clientPids();
    const auto server = clients(connection);
    if (!pids || !server)
        return {};
    // The descriptor each process held a connection at last time: one link
    // read proves it again where the whole folder would be read otherwise.
    // Only the pids of the last answer are kept. Per thread, as connections
    // are.
    thread_local std::unordered_map<std::int32_t, int> heldAt;
    // Rebuilt on every call and moved in at the end, so the hints hold only the pids found this
    // time.
    std::unordered_map<std::int32_t, int> nowHeldAt;
    std::vector<std::int32_t> held;
    // A pid the server reports for several clients is checked and listed once, at its first
    // client.
    std::set<std::uint32_t> seen;
    for (const auto& [base, reported] : *pids) {
        // Zero and values above the int32 range cannot name a process, and are skipped before the
        // duplicate check.
        if (reported == 0 || reported > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ||
            !seen.insert(reported).second)
            continue;
        const auto pid = std::int32_t(reported);
        if (skipped.contains(pid))
            continue;
        std::optional<int> at;
        // Fast path: reread only the descriptor that held a server connection last time; if it is
        // closed or now holds another socket, the folder is scanned.
        if (const auto hint = heldAt.find(pid); hint != heldAt.end()) {
            const auto inode = ProcFs::socketInodeAt(pid, hint->second);
            if (inode && server->contains(*inode))
                at = hint->second;
        }
        if (!at) {
            // Slow path: the first descriptor holding one of the server's client ends becomes the
            // next hint; an unreadable fd folder leaves the pid out.
            if (const auto sockets = ProcFs::socketDescriptors(pid)) {
                const auto found =
                    std::find_if(sockets->begin(), sockets->end(), [&](const ProcFs::SocketDescriptor& s) {
                        return server->contains(s.inode);
                    });
                if (found != sockets->end())
                    at = found->fd;
            }
        }
        if (at) {
            held.push_back(pid);
            nowHeldAt.emplace(pid, *at);
        }
    }
    heldAt = std::move(nowHeldAt);
    return held;
}

} // namespace paneprobe::DisplayConnections
