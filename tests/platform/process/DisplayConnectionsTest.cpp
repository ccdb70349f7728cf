#include "platform/process/DisplayConnections.h"

#include "platform/UniqueFd.h"
#include "platform/process/ProcFs.h"
#include "platform/process/UnixSockets.h"
#include "platform/x11/XConnection.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XClientProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paneprobe {
namespace {

constexpr std::uint8_t kListen = 10;
constexpr std::uint8_t kConnected = 1;

const std::string kPath = "/tmp/.X11-unix/X7";
const std::string kAbstract = std::string(1, '\0') + kPath;
const UnixSocket::File kServerFile{2049, 77};

UnixSocket socketRecord(std::uint64_t inode, std::uint8_t state, std::optional<std::string> name,
                        std::optional<std::uint64_t> peer,
                        std::optional<UnixSocket::File> file = std::nullopt) {
    return UnixSocket{inode, state, std::move(name), peer, file};
}

TEST(DisplayConnections, TwinOfADisplaySocket) {
    EXPECT_EQ(DisplayConnections::twin(kPath), kAbstract);
    EXPECT_EQ(DisplayConnections::twin(kAbstract), kPath);
    for (const std::string& other :
         {std::string("/tmp/.X11-unix/X"), std::string("/tmp/.X11-unix/X7a"),
          std::string("/run/user/1000/bus"), std::string(1, '\0') + "/tmp/x", std::string()})
        EXPECT_EQ(DisplayConnections::twin(other), std::nullopt) << other;
}

// A server that listens on the abstract name and on the path, with our
// connection (inode 10) through the abstract one.
TEST(DisplayConnections, ClientsOfTheServerOfOurConnection) {
    const std::vector<UnixSocket> sockets = {
        socketRecord(1, kListen, kAbstract, std::nullopt),
        socketRecord(2, kListen, kPath, std::nullopt, kServerFile),
        // Our connection and the server's end of it.
        socketRecord(10, kConnected, std::nullopt, 11),
        socketRecord(11, kConnected, kAbstract, 10),
        // A client through the path, and its server end.
        socketRecord(20, kConnected, std::nullopt, 21),
        socketRecord(21, kConnected, kPath, 20, kServerFile),
        // The same path bound in another mount namespace: another server.
        socketRecord(31, kConnected, kPath, 30, UnixSocket::File{2049, 999}),
        socketRecord(30, kConnected, std::nullopt, 31),
        // Another display, and a session bus client.
        socketRecord(41, kConnected, std::string(1, '\0') + "/tmp/.X11-unix/X8", 40),
        socketRecord(51, kConnected, "/run/user/1000/bus", 50),
    };
    struct Case {
        const char* what;
        std::uint64_t own;
        std::optional<UnixSocket::File> displayFile;
        std::optional<std::set<std::uint64_t>> clients;
    };
    const Case cases[] = {
        {"the path's file known", 10, kServerFile, std::set<std::uint64_t>{10, 20}},
        // Without the file of the path, a path-bound client cannot be told
        // from one of another mount namespace's server.
        {"the path's file unknown", 10, std::nullopt, std::set<std::uint64_t>{10}},
        {"through the path", 20, std::nullopt, std::set<std::uint64_t>{10, 20}},
        {"a socket of no connection", 1, kServerFile, std::nullopt},
        {"a socket not listed", 99, kServerFile, std::nullopt},
        {"a server end", 11, kServerFile, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayConnections::clientSockets(sockets, c.own, c.displayFile), c.clients);
    }
}

// Who holds each connection of the server, each once, and which processes
// could be read at all.
TEST(DisplayConnections, HoldersOfTheServersConnections) {
    const std::set<std::uint64_t> clients{10, 20, 30};
    using Sockets = std::optional<std::vector<std::uint64_t>>;
    const std::vector<ProcFs::ProcessSockets> processes{
        {100, 1, Sockets({5, 20})},
        // A descriptor duplicated is one connection; a child shares it.
        {101, 100, Sockets({20, 10, 20})},
        {102, 1, Sockets({5, 11})},
        {103, 1, Sockets(std::vector<std::uint64_t>{})},
        // Another user's process: listed, its descriptors unknown.
        {104, 0, std::nullopt},
    };
    const auto holders = DisplayConnections::holders(clients, processes);
    using Pids = std::vector<std::int32_t>;
    EXPECT_EQ(holders.byConnection, (std::map<std::uint64_t, Pids>{{10, {101}}, {20, {100, 101}}}));
    EXPECT_EQ(holders.heldBy(101), (std::set<std::uint64_t>{10, 20}));
    EXPECT_EQ(holders.heldBy(100), (std::set<std::uint64_t>{20}));
    EXPECT_TRUE(holders.heldBy(102).empty());
    EXPECT_TRUE(holders.heldBy(104).empty());
    EXPECT_EQ(holders.readable, (std::set<std::int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(holders.parents.at(101), 100);
    EXPECT_TRUE(holders.parents.contains(104));
}

TEST(ProcFsParse, SocketLinks) {
    EXPECT_EQ(ProcFs::parseSocketLink("socket:[123456]"), 123456u);
    for (const char* other :
         {"pipe:[123]", "/dev/null", "socket:[]", "socket:[12x]", "socket:[12", "anon_inode:[eventfd]"})
        EXPECT_EQ(ProcFs::parseSocketLink(other), std::nullopt) << other;
}

// A listener of our own, a connection to it and the accepted end, as the
// kernel lists them.
TEST(UnixSockets, ListsNamesPeersAndFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder.filePath("listener").toStdString();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    const UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const UniqueFd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted.valid());

    const auto clientInode = UnixSockets::inodeOf(client.get());
    const auto acceptedInode = UnixSockets::inodeOf(accepted.get());
    ASSERT_TRUE(clientInode && acceptedInode);
    EXPECT_EQ(UnixSockets::inodeOf(STDIN_FILENO).has_value(), false);

    const auto sockets = UnixSockets::list();
    ASSERT_TRUE(sockets);
    auto find = [&](std::uint64_t inode) {
        return std::find_if(sockets->begin(), sockets->end(),
                            [inode](const UnixSocket& s) { return s.inode == inode; });
    };
    const auto server = find(*acceptedInode);
    ASSERT_NE(server, sockets->end());
    EXPECT_EQ(server->name, path);
    EXPECT_EQ(server->peer, clientInode);
    EXPECT_TRUE(server->file.has_value());
    const auto ours = find(*clientInode);
    ASSERT_NE(ours, sockets->end());
    EXPECT_EQ(ours->peer, acceptedInode);
    EXPECT_EQ(ours->name, std::nullopt);

    const auto held = ProcFs::socketInodes(getpid());
    ASSERT_TRUE(held);
    EXPECT_NE(std::find(held->begin(), held->end(), *clientInode), held->end());
}

// On the session's display: this process and an X client hold a
// connection, a plain program does not.
TEST(DisplayConnections, HoldersOfTheSessionsDisplay) {
    XConnection& connection = XConnection::shared();
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(DisplayConnections::clients(connection));
    // What a pid holds, read now.
    auto held = [&](pid_t pid) {
        const auto clients = DisplayConnections::clients(connection);
        return DisplayConnections::holders(clients.value_or(std::set<std::uint64_t>{}), ProcFs::allSockets())
            .heldBy(pid)
            .size();
    };
    EXPECT_GE(held(getpid()), 1u);

    test::XClientProcess client({});
    ASSERT_TRUE(client.read("ready"));
    EXPECT_GE(held(client.pid()), 1u);

    // A client through the display's path rather than its abstract twin.
    const std::string display = std::getenv("DISPLAY");
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t pathClient = ::fork();
    if (pathClient == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(1);
        [[maybe_unused]] auto written = ::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_GE(held(pathClient), 1u);
    ::kill(pathClient, SIGKILL);
    ::waitpid(pathClient, nullptr, 0);

    test::ChildProcess sleeper("/bin/sleep", {"30"});
    ASSERT_GT(sleeper.pid(), 0);
    EXPECT_EQ(held(sleeper.pid()), 0u);
    EXPECT_EQ(held(999999999), 0u);
}

// A pid the server reports is listed while its process holds one of the
// server's connections, and not once that process has ended, though a copy
// of its connection held elsewhere keeps the server's client and its pid.
TEST(DisplayConnections, ClientProcessesLetGoOfAnEndedProcess) {
    XConnection& connection = XConnection::shared();
    ASSERT_TRUE(connection.isConnected());
    test::XClientProcess client({});
    ASSERT_TRUE(client.read("ready"));
    const pid_t pid = client.pid();
    const auto listed = [&] {
        const auto pids = DisplayConnections::clientProcesses(connection);
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    ASSERT_TRUE(listed());
    ASSERT_TRUE(listed());

    const auto server = DisplayConnections::clients(connection);
    const auto sockets = ProcFs::socketDescriptors(pid);
    ASSERT_TRUE(server && sockets);
    const auto held = std::find_if(sockets->begin(), sockets->end(), [&](const ProcFs::SocketDescriptor& s) {
        return server->contains(s.inode);
    });
    ASSERT_NE(held, sockets->end());
    const UniqueFd process(int(::syscall(SYS_pidfd_open, pid, 0)));
    ASSERT_TRUE(process.valid());
    const UniqueFd copy(int(::syscall(SYS_pidfd_getfd, process.get(), held->fd, 0)));
    ASSERT_TRUE(copy.valid());
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(client.reap());

    const auto pids = connection.clientPids();
    ASSERT_TRUE(pids);
    EXPECT_TRUE(std::any_of(pids->begin(), pids->end(),
                            [&](const auto& entry) { return entry.second == std::uint32_t(pid); }));
    EXPECT_FALSE(listed());
}

// The server reports our own connection under our pid here.
TEST(XConnectionIdentity, SharesTheServersProcessSpace) {
    XConnection& connection = XConnection::shared();
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.hasClientIds());
    EXPECT_EQ(connection.serverPid(), std::uint32_t(getpid()));
    EXPECT_TRUE(connection.sharesProcessSpace());
}

} // namespace
} // namespace paneprobe
