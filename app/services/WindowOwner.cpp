#include "app/services/WindowOwner.h"

#include "platform/DisplayConnections.h"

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

std::optional<std::string> connectionReason(const ProcessDetails& details, XConnection& connection) {
    if (!connection.isConnected())
        return std::string(
                   "Paneprobe is not connected to the display, so it cannot tell which process holds the "
                   "window's connection.") +
               kOnlyClose;
    switch (DisplayConnections::holds(details.pid, connection)) {
    case DisplayConnections::Holding::holds:
        return std::nullopt;
    case DisplayConnections::Holding::holdsNone:
        return details.name + " (PID " + std::to_string(details.pid) +
               ") holds no connection to this display, so it does not own the window." + kOnlyClose;
    case DisplayConnections::Holding::unknown:
        break;
    }
    return std::string("Paneprobe cannot tell which process holds the window's connection to this display "
                       "(a display reached over the network).") +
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
