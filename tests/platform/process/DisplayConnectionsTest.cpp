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

TEST(DisplayConnections, HoldingOfAProcess) {
    const std::set<std::uint64_t> clients{10, 20};
    using Count = std::optional<std::size_t>;
    EXPECT_EQ(DisplayConnections::heldCount(clients, std::vector<std::uint64_t>{5, 20}), Count(1));
    EXPECT_EQ(DisplayConnections::heldCount(clients, std::vector<std::uint64_t>{5, 11}), Count(0));
    EXPECT_EQ(DisplayConnections::heldCount(clients, std::vector<std::uint64_t>{}), Count(0));
    // A descriptor duplicated is one connection.
    EXPECT_EQ(DisplayConnections::heldCount(clients, std::vector<std::uint64_t>{20, 10, 20}), Count(2));
    // A process whose descriptors cannot be read holds nothing we can see.
    EXPECT_EQ(DisplayConnections::heldCount(clients, std::nullopt), Count(0));
    EXPECT_EQ(DisplayConnections::heldCount(std::nullopt, std::vector<std::uint64_t>{10}), std::nullopt);
}

TEST(DisplayConnections, DisplayNumberOfASocketName) {
    EXPECT_EQ(DisplayConnections::displayNumber(kPath), 7);
    EXPECT_EQ(DisplayConnections::displayNumber(kAbstract), 7);
    EXPECT_EQ(DisplayConnections::displayNumber("/tmp/.X11-unix/X12"), 12);
    EXPECT_EQ(DisplayConnections::displayNumber("/tmp/.X11-unix/X"), std::nullopt);
    EXPECT_EQ(DisplayConnections::displayNumber("/tmp/.X11-unix/X1a"), std::nullopt);
    EXPECT_EQ(DisplayConnections::displayNumber("/run/other/X1"), std::nullopt);
}

// A client end counts when it goes to the display's port and its server end
// is listed here, the addresses the other way round.
TEST(DisplayConnections, TcpConnectionToTheDisplaysPort) {
    auto address = [](std::uint8_t last) {
        std::array<std::uint8_t, 16> bytes{};
        bytes = {127, 0, 0, last};
        return bytes;
    };
    auto tcp = [](std::uint64_t inode, std::array<std::uint8_t, 16> local, std::uint16_t localPort,
                  std::array<std::uint8_t, 16> remote, std::uint16_t remotePort) {
        TcpSocket socket;
        socket.inode = inode;
        socket.localAddress = local;
        socket.localPort = localPort;
        socket.remoteAddress = remote;
        socket.remotePort = remotePort;
        return socket;
    };
    const TcpSocket client = tcp(11, address(1), 40000, address(1), 6007);
    const TcpSocket server = tcp(12, address(1), 6007, address(1), 40000);
    const TcpSocket otherPort = tcp(13, address(1), 40001, address(1), 6008);
    const TcpSocket otherPortServer = tcp(14, address(1), 6008, address(1), 40001);
    // To port 6007 of another computer: no server end here.
    const TcpSocket remote = tcp(15, address(1), 40002, address(9), 6007);
    const std::vector<TcpSocket> sockets{client, server, otherPort, otherPortServer, remote};
    struct Case {
        const char* name;
        std::vector<std::uint64_t> held;
        bool holds;
    };
    const Case cases[] = {
        {"the client end", {3, 11}, true},
        {"the server's end only", {12}, false},
        {"another display's port", {13}, false},
        {"a connection to another computer", {15}, false},
        {"no socket", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayConnections::holdsTcp(sockets, c.held, 6007), c.holds) << c.name;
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
    EXPECT_GE(DisplayConnections::heldCount(getpid(), connection).value_or(0), 1u);

    test::XClientProcess client({});
    ASSERT_TRUE(client.read("ready"));
    EXPECT_GE(DisplayConnections::heldCount(client.pid(), connection).value_or(0), 1u);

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
    EXPECT_GE(DisplayConnections::heldCount(pathClient, connection).value_or(0), 1u);
    ::kill(pathClient, SIGKILL);
    ::waitpid(pathClient, nullptr, 0);

    test::ChildProcess sleeper("/bin/sleep", {"30"});
    ASSERT_GT(sleeper.pid(), 0);
    EXPECT_EQ(DisplayConnections::heldCount(sleeper.pid(), connection), std::optional<std::size_t>(0));
    EXPECT_EQ(DisplayConnections::heldCount(999999999, connection), std::optional<std::size_t>(0));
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
