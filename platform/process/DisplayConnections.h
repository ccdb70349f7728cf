#pragma once

#include "platform/process/ProcFs.h"
#include "platform/process/UnixSockets.h"
#include "platform/x11/XConnection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace paneprobe {

// Which processes hold a connection to the X server: the client ends of the
// server's accepted connections on its display socket, matched against the
// processes' open sockets. The rules that make a process a window's owner
// are WindowOwner's; this reads the facts they need.
namespace DisplayConnections {

// The path twin of a display socket's name: "/tmp/.X11-unix/X<n>" for the
// abstract "\0/tmp/.X11-unix/X<n>" and the other way round; absent for any
// other name.
std::optional<std::string> twin(std::string_view name);

// The client sockets of the server that the socket `own` is connected to:
// the peers of every connected socket bound to that server's address or its
// twin. A path-bound socket counts only when it is bound to the server's
// own file (`displayFile`, else the file of the server's end), not to the
// same path in another mount namespace. Absent when `own` is not connected
// to a server of a named unix socket.
std::optional<std::set<std::uint64_t>> clientSockets(const std::vector<UnixSocket>& sockets,
                                                     std::uint64_t own,
                                                     std::optional<UnixSocket::File> displayFile);

// The server's unix connections (their client ends), read now; absent
// when they cannot be told.
std::optional<std::set<std::uint64_t>> clients(XConnection& connection);

// Who holds the server's connections, among the processes whose
// descriptors this process can read, and their parents.
struct Holders {
    // Each connection held (its client end), with the pids that hold it.
    std::map<std::uint64_t, std::vector<std::int32_t>> byConnection;
    // Every process listed; the parent 0 when its descriptors cannot be
    // read (a tree through another user's process ends there).
    std::unordered_map<std::int32_t, std::int32_t> parents;
    // The processes whose descriptors were read.
    std::set<std::int32_t> readable;

    // The connections the process holds, each once.
    std::set<std::uint64_t> heldBy(std::int32_t pid) const;
};

// The holders among the given processes (a scan of /proc).
Holders holders(const std::set<std::uint64_t>& clients, const std::vector<ProcFs::ProcessSockets>& processes);

// The processes that hold a connection to the X server of `connection`,
// read now, in the server's order of clients: each pid the server reports
// for a client whose process holds at least one of the server's client
// sockets. A pid the server reports may be stale or name a connection handed
// on; only one that holds a connection is listed. Empty when the server's
// pids are not this process space's, or its clients cannot be told. The
// pids of `skipped` are left out unread.
std::vector<std::int32_t> clientProcesses(XConnection& connection,
                                          const std::unordered_set<std::int32_t>& skipped = {});

} // namespace DisplayConnections

} // namespace paneprobe
