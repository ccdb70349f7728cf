// Listing unix sockets through the kernel's socket diagnostics.
#include "platform/process/UnixSockets.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe::UnixSockets {

namespace {

// Sends one dump request of the socket diagnostics.
template <class Request> bool sendRequest(int fd, const Request& request) {
    // The netlink header comes directly before the request, and nlmsg_len covers both.
    struct {
        nlmsghdr header;
        Request request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // NLM_F_DUMP asks for every socket that matches the request, not for one.
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request = request;
    // A zero nl_pid addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    // A partial send counts as failure.
    return sent == ssize_t(sizeof message);
}

// Sends the request and hands every record of the answer to `take`; false
// when the kernel does not answer in full.
template <class Request, class Take> bool dump(const Request& request, std::size_t recordSize, Take take) {
    // Each dump uses a fresh socket, which UniqueFd closes on every return.
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.valid() || !sendRequest(fd.get(), request))
        return false;
    // Aligned so that the header casts below read aligned memory.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        ssize_t received;
        do {
            received = ::recv(fd.get(), buffer, sizeof buffer, 0);
        } while (received < 0 && errno == EINTR);
        // An error, or the end of input before NLMSG_DONE, means the answer was not complete.
        if (received <= 0)
            return false;
        // The messages of one datagram, each aligned to four bytes.
        const std::size_t size = std::size_t(received);
        for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= size;) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + offset);
            // A length shorter than a header, or running past the datagram, would make the loop
            // read outside the buffer, so the whole dump fails.
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - offset)
                return false;
            // The offset moves on before the type checks, so a skipped record does not stall the
            // loop.
            offset += NLMSG_ALIGN(header->nlmsg_len);
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR)
                return false;
            // Records too short for the fixed part are skipped, so take never reads past a
            // record's end.
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(recordSize))
                take(header);
        }
    }
}

// The attributes follow the fixed unix_diag_msg. Each attribute is read only when its payload is
// large enough; otherwise the field stays absent.
UnixSocket parseRecord(const nlmsghdr* header) {
    const auto* record = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    UnixSocket socket;
    socket.inode = record->udiag_ino;
    socket.state = record->udiag_state;
    // The bytes left for attributes: the message length minus the header and the fixed record.
    // RTA_OK stops the walk when too few remain.
    int length = int(header->nlmsg_len - NLMSG_LENGTH(sizeof *record));
    for (auto* attribute = reinterpret_cast<const rtattr*>(record + 1); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const std::size_t size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case UNIX_DIAG_NAME:
            socket.name = std::string(data, size);
            // The kernel keeps a path with its terminating NUL; an abstract
            // name is its bytes exactly.
            if (!socket.name->empty() && socket.name->front() != '\0')
                socket.name->resize(std::strlen(socket.name->c_str()));
            break;
        case UNIX_DIAG_PEER:
            // The peer is a 32-bit inode; a shorter payload leaves peer absent.
            if (size >= sizeof(std::uint32_t)) {
                std::uint32_t peer;
                std::memcpy(&peer, data, sizeof peer);
                socket.peer = peer;
            }
            break;
        case UNIX_DIAG_VFS:
            if (size >= sizeof(unix_diag_vfs)) {
                unix_diag_vfs file;
                std::memcpy(&file, data, sizeof file);
                socket.file = UnixSocket::File{file.udiag_vfs_dev, file.udiag_vfs_ino};
            }
            break;
        default:
            break;
        }
    }
    return socket;
}

} // namespace

std::optional<std::vector<UnixSocket>> list() {
    unix_diag_req request{};
    request.sdiag_family = AF_UNIX;
    // All bits set: sockets in every state.
    request.udiag_states = ~0u;
    // Asks for the attributes that parseRecord reads.
    request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_VFS;
    std::vector<UnixSocket> sockets;
    if (!dump(request, sizeof(unix_diag_msg),
              [&](const nlmsghdr* header) { sockets.push_back(parseRecord(header)); }))
        return std::nullopt;
    return sockets;
}

// The inode fstat gives is the one the diagnostics report as udiag_ino, so the two can be matched.
std::optional<std::uint64_t> inodeOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return std::uint64_t(status.st_ino);
}

} // namespace paneprobe::UnixSockets
