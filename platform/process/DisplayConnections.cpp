// Telling the X server's clients by the sockets they hold.
#include "platform/process/DisplayConnections.h"

#include "platform/process/ProcFs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <limits>

namespace paneprobe::DisplayConnections {

namespace {

constexpr std::string_view kSocketFolder = "/tmp/.X11-unix/X";

bool isDisplayPath(std::string_view path) {
    if (!path.starts_with(kSocketFolder) || path.size() == kSocketFolder.size())
        return false;
    const std::string_view number = path.substr(kSocketFolder.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kernel's own encoding of a device number, as the diagnostics give it.
std::optional<UnixSocket::File> fileOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return UnixSocket::File{(major(status.st_dev) << 20) | minor(status.st_dev),
                            std::uint32_t(status.st_ino)};
}

const UnixSocket* find(const std::vector<UnixSocket>& sockets, std::uint64_t inode) {
    const auto it = std::find_if(sockets.begin(), sockets.end(),
                                 [inode](const UnixSocket& s) { return s.inode == inode; });
    return it == sockets.end() ? nullptr : &*it;
}

} // namespace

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
    const UnixSocket* ours = find(sockets, own);
    if (!ours || !ours->peer)
        return std::nullopt;
    const UnixSocket* server = find(sockets, *ours->peer);
    if (!server || !server->name || server->name->empty())
        return std::nullopt;
    const std::string& address = *server->name;
    const std::optional<std::string> other = twin(address);
    const bool abstract = address.front() == '\0';
    if (!abstract && server->file)
        displayFile = server->file;

    std::set<std::uint64_t> clients;
    for (const UnixSocket& socket : sockets) {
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

std::optional<std::size_t> heldCount(const std::optional<std::set<std::uint64_t>>& clients,
                                     const std::optional<std::vector<std::uint64_t>>& processSockets) {
    if (!clients)
        return std::nullopt;
    if (!processSockets)
        return 0;
    // A descriptor duplicated is still one connection.
    const std::set<std::uint64_t> held(processSockets->begin(), processSockets->end());
    return std::size_t(std::count_if(held.begin(), held.end(),
                                     [&](std::uint64_t inode) { return clients->contains(inode); }));
}

namespace {

// The server's client sockets, as seen from this connection, and the name
// of its display socket.
struct ServerClients {
    std::optional<std::set<std::uint64_t>> clients;
    std::optional<std::string> address;
};

ServerClients serverClients(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c)
        return {};
    const auto own = UnixSockets::inodeOf(xcb_get_file_descriptor(c));
    const auto sockets = UnixSockets::list();
    if (!own || !sockets)
        return {};
    ServerClients result;
    // The path twin of an abstract address, in this mount namespace.
    std::optional<UnixSocket::File> displayFile;
    if (const UnixSocket* ours = find(*sockets, *own); ours && ours->peer) {
        if (const UnixSocket* server = find(*sockets, *ours->peer); server && server->name) {
            result.address = server->name;
            if (auto path = twin(*server->name); path && path->front() != '\0')
                displayFile = fileOf(*path);
        }
    }
    result.clients = clientSockets(*sockets, *own, displayFile);
    return result;
}

} // namespace

std::optional<std::size_t> heldCount(std::int32_t pid, XConnection& connection) {
    return heldCount(serverClients(connection).clients, ProcFs::socketInodes(pid));
}

std::vector<std::int32_t> clientProcesses(XConnection& connection) {
    if (!connection.isConnected() || !connection.pidsAreOurs())
        return {};
    const auto pids = connection.clientPids();
    if (!pids)
        return {};
    const auto clients = serverClients(connection).clients;
    if (!clients)
        return {};
    std::vector<std::int32_t> held;
    std::set<std::uint32_t> seen;
    for (const std::uint32_t pid : *pids) {
        if (pid == 0 || pid > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ||
            !seen.insert(pid).second)
            continue;
        const auto count = heldCount(clients, ProcFs::socketInodes(std::int32_t(pid)));
        if (count && *count > 0)
            held.push_back(std::int32_t(pid));
    }
    return held;
}

std::optional<int> displayNumber(std::string_view name) {
    if (!name.empty() && name.front() == '\0')
        name.remove_prefix(1);
    if (!isDisplayPath(name))
        return std::nullopt;
    const std::string_view digits = name.substr(kSocketFolder.size());
    if (digits.size() > 4)
        return std::nullopt;
    int number = 0;
    for (const char digit : digits)
        number = number * 10 + (digit - '0');
    return number;
}

bool holdsTcp(const std::vector<TcpSocket>& sockets, const std::vector<std::uint64_t>& processSockets,
              std::uint16_t port) {
    const std::set<std::uint64_t> held(processSockets.begin(), processSockets.end());
    auto serverEnd = [&](const TcpSocket& client) {
        return std::any_of(sockets.begin(), sockets.end(), [&](const TcpSocket& s) {
            return s.v6 == client.v6 && s.localPort == port && s.remotePort == client.localPort &&
                   s.localAddress == client.remoteAddress && s.remoteAddress == client.localAddress;
        });
    };
    return std::any_of(sockets.begin(), sockets.end(), [&](const TcpSocket& s) {
        return s.remotePort == port && held.contains(s.inode) && serverEnd(s);
    });
}

Holding holdsTcp(std::int32_t pid, XConnection& connection) {
    const ServerClients server = serverClients(connection);
    const auto number = server.address ? displayNumber(*server.address) : std::nullopt;
    if (!number)
        return Holding::unknown;
    const auto sockets = TcpSockets::established();
    if (!sockets)
        return Holding::unknown;
    const auto inodes = ProcFs::socketInodes(pid);
    if (!inodes)
        return Holding::holdsNone;
    return holdsTcp(*sockets, *inodes, std::uint16_t(6000 + *number)) ? Holding::holds : Holding::holdsNone;
}

} // namespace paneprobe::DisplayConnections
