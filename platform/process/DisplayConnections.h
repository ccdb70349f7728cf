#pragma once

#include "platform/process/UnixSockets.h"
#include "platform/x11/XConnection.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// Which processes hold a connection to the X server: the client ends of the
// server's accepted connections on its display socket, matched against a
// process's open sockets. A pid named by the server or by a window can be
// stale or claimed; a process that holds a connection is a client.
namespace DisplayConnections {

enum class Holding {
    holds,     // one of its descriptors is a connection to this X server
    holdsNone, // it holds none (or no longer runs)
    unknown,   // the server's connections cannot be told (a TCP display)
};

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

// How many of the clients the given socket inodes (a process's) are, each
// socket once; absent when the clients cannot be told, none when the
// process's sockets cannot be read.
std::optional<std::size_t> heldCount(const std::optional<std::set<std::uint64_t>>& clients,
                                     const std::optional<std::vector<std::uint64_t>>& processSockets);

// How many of the server's unix connections the process holds, read now.
std::optional<std::size_t> heldCount(std::int32_t pid, XConnection& connection);

// The display number of a display socket's name ("/tmp/.X11-unix/X<n>" or
// its abstract twin).
std::optional<int> displayNumber(std::string_view name);

// Whether one of the given socket inodes (a process's) is the client end of
// a TCP connection to `port` on this computer: the server's end is listed
// too, with the addresses and ports the other way round.
bool holdsTcp(const std::vector<TcpSocket>& sockets, const std::vector<std::uint64_t>& processSockets,
              std::uint16_t port);

// Whether the process holds a TCP connection to the X server of
// `connection` (port 6000 + its display number), read now. Unknown when the
// display cannot be told.
Holding holdsTcp(std::int32_t pid, XConnection& connection);

// The processes that hold a connection to the X server of `connection`,
// read now, in the server's order of clients: each pid the server reports
// for a client whose process holds at least one of the server's client
// sockets. A pid the server reports may be stale or name a connection handed
// on; only one that holds a connection is listed. Empty when the server's
// pids are not this process space's, or its clients cannot be told.
std::vector<std::int32_t> clientProcesses(XConnection& connection);

} // namespace DisplayConnections

} // namespace paneprobe
