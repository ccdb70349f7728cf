#pragma once

// One file descriptor passed over a unix socket (SCM_RIGHTS), header-only so
// that the bare test X client can use it without the test library.
#include <sys/socket.h>

#include <cstring>

namespace paneprobe::test {

// A one-byte message that can carry one file descriptor.
struct DescriptorMessage {
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    DescriptorMessage() {
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// Sends descriptor `fd` over `channel`.
inline bool sendDescriptor(int channel, int fd) {
    DescriptorMessage m;
    cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    return ::sendmsg(channel, &m.message, 0) == 1;
}

// The descriptor received over `channel`, or -1; `flags` go to recvmsg.
inline int receiveDescriptor(int channel, int flags = MSG_CMSG_CLOEXEC) {
    DescriptorMessage m;
    if (::recvmsg(channel, &m.message, flags) != 1)
        return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    return fd;
}

} // namespace paneprobe::test
