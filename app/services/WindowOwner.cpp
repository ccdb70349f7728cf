#include "app/services/WindowOwner.h"

#include "platform/process/DisplayConnections.h"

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

std::string cannotTell() {
    return std::string("Paneprobe cannot tell which process holds the window's connection to this display "
                       "(a display reached over the network).") +
           kOnlyClose;
}

// The server's clients under the pid against the connections the process
// holds: when it holds fewer, some are someone else's (a stale record, a
// connection handed on or inherited), and which windows are its own cannot
// be told.
std::optional<std::string> countReason(const ProcessDetails& details, XConnection& connection) {
    const auto reported = connection.clientCountOf(std::uint32_t(details.pid));
    const auto held = DisplayConnections::heldCount(details.pid, connection);
    if (!reported || !held)
        return cannotTell();
    if (*held == 0)
        return named(details) + " holds no connection to this display, so it does not own the window." +
               kOnlyClose;
    if (*reported == 0 || *held < *reported)
        return "The X server's record of process ID " + std::to_string(details.pid) +
               " is ambiguous: it names " + std::to_string(*reported) +
               (*reported == 1 ? " connection" : " connections") + " after it, and " + details.name +
               " holds " + std::to_string(*held) +
               " (a stale, handed-on or inherited connection), so it cannot be told which windows are " +
               details.name + "'s." + kOnlyClose;
    return std::nullopt;
}

// A pid the window only claims: its client reaches the display over the
// network, so only a process that holds such a connection can be it.
std::optional<std::string> claimReason(const ProcessDetails& details, XConnection& connection) {
    switch (DisplayConnections::holdsTcp(details.pid, connection)) {
    case DisplayConnections::Holding::holds:
        return std::nullopt;
    case DisplayConnections::Holding::holdsNone:
        return named(details) +
               " holds no network connection to this display, and the window only claims its process ID, "
               "so it does not own the window." +
               kOnlyClose;
    case DisplayConnections::Holding::unknown:
        break;
    }
    return cannotTell();
}

} // namespace

std::optional<std::string> connectionReason(const ProcessDetails& details, XConnection& connection) {
    if (!connection.isConnected())
        return std::string(
                   "Paneprobe is not connected to the display, so it cannot tell which process holds the "
                   "window's connection.") +
               kOnlyClose;
    if (!details.window)
        return countReason(details, connection);
    const auto serverPid = connection.clientPidOf(*details.window);
    if (!serverPid)
        return claimReason(details, connection);
    if (*serverPid != std::uint32_t(details.pid))
        return "The X server reports process ID " + std::to_string(*serverPid) +
               " for the window's connection, so " + named(details) + " does not own the window." +
               kOnlyClose;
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
