/*
 * Decides whether a window gets no process action because its program runs on another computer. It
 * flags a window whose owner is an ssh client, or whose WM_CLIENT_MACHINE names another host when
 * the server knows no pid. It then builds the user-facing sentence. The second overload reads
 * those inputs from the X server now.
 */
#include "app/services/ForwardedWindows.h"

#include "platform/x11/ClientMachine.h"

namespace paneprobe::ForwardedWindows {

namespace {

std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    // "/usr/bin/ssh" gives "ssh"; a path with no slash is returned whole.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

bool isForwarder(const ProcessDetails& details) {
    return details.processName == "ssh" ||
           (details.executablePath && fileName(*details.executablePath) == "ssh");
}

std::optional<std::string> reason(const std::optional<std::string>& clientMachine, std::string_view hostName,
                                  const ProcessDetails& owner, bool serverKnowsPid) {
    // A known pid makes the client local, so only a pid-less window with a client machine naming
    // another host counts as foreign.
    const bool foreign =
        !serverKnowsPid && clientMachine && !ClientMachine::isThisHost(*clientMachine, hostName);
    const bool forwarded = isForwarder(owner);
    if (!foreign && !forwarded)
        return std::nullopt;
    std::string text = "This window belongs to a program on another computer";
    if (foreign)
        text += " (" + *clientMachine + ")";
    if (forwarded)
        text += ", shown through ssh";
    return text + ". Only the window itself can be closed from here.";
}

std::optional<std::string> reason(std::uint32_t window, const ProcessDetails& owner) {
    XConnection& connection = XConnection::forThisThread();
    // The pid counts only when the server shares this program's process space.
    const bool serverKnowsPid = connection.sharesProcessSpace() && connection.clientPidOf(window);
    return reason(ClientMachine::ofWindow(window, connection), ClientMachine::hostName(), owner,
                  serverKnowsPid);
}

} // namespace paneprobe::ForwardedWindows
