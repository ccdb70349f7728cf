#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// The unix-domain sockets of this network namespace, as the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG) list them; no privilege needed.
struct UnixSocket {
    std::uint64_t inode = 0;
    // TCP_LISTEN (10) for a listener, TCP_ESTABLISHED (1) for a connected one.
    std::uint8_t state = 0;
    // The bound address; an abstract one starts with a NUL. An accepted
    // socket carries its listener's address.
    std::optional<std::string> name;
    // The inode of the socket at the other end.
    std::optional<std::uint64_t> peer;
    // The file a path-bound socket is bound to (device, inode): the same
    // path in another mount namespace is another file.
    struct File {
        std::uint32_t device = 0;
        std::uint32_t inode = 0;
        bool operator==(const File&) const = default;
    };
    std::optional<File> file;
};

namespace UnixSockets {

// Every unix socket with its name, peer and file; absent when the kernel
// does not answer (no socket diagnostics).
std::optional<std::vector<UnixSocket>> list();

// The socket inode of a descriptor of this process; absent for one that is
// not a socket.
std::optional<std::uint64_t> inodeOf(int fd);

} // namespace UnixSockets

} // namespace paneprobe
