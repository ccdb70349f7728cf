/*
 * Reads the host name a window claims through WM_CLIENT_MACHINE and decides whether it names this
 * computer. hostName and ofWindow fetch the two names, and isThisHost compares them
 * case-insensitively, also accepting a short name against its dotted full form.
 */
#include "platform/x11/ClientMachine.h"

#include "platform/x11/XProperties.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace paneprobe::ClientMachine {

namespace {

// Folds each byte with std::tolower under the current C locale; the cast to unsigned char keeps
// bytes above 127 from reaching tolower as negative values, and the length check comes first so
// std::equal never reads past b.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "box" is the short form of "box.example.org".
bool isShortFormOf(std::string_view shortName, std::string_view fullName) {
    // A short name has no dot and must be followed in the full name by a dot exactly at its
    // length, so "box" matches "box.example.org" but not "boxer.example.org" or "box".
    return !shortName.empty() && shortName.find('.') == std::string_view::npos &&
           fullName.size() > shortName.size() && fullName[shortName.size()] == '.' &&
           sameIgnoringCase(shortName, fullName.substr(0, shortName.size()));
}

} // namespace

std::string hostName() {
    // Passing one byte less than the buffer keeps the zero-filled array terminated even when the
    // name is cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::optional<std::string> ofWindow(std::uint32_t window, XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c || window == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto cookie = XProperties::request(c, window, XCB_ATOM_WM_CLIENT_MACHINE, 64);
    auto machine = XProperties::anyText(XProperties::take(c, cookie), connection.atoms());
    // An empty value counts as missing, so callers never compare against an empty name.
    if (!machine || machine->empty())
        return std::nullopt;
    return machine;
}

bool isThisHost(std::string_view machine, std::string_view hostName) {
    // Tested before the host name, so "localhost" matches even when hostName is empty.
    if (sameIgnoringCase(machine, "localhost"))
        return true;
    if (hostName.empty())
        return false;
    // The short form is tried in both directions, so "box" against "box.example.org" and the
    // reverse both match.
    return sameIgnoringCase(machine, hostName) || isShortFormOf(machine, hostName) ||
           isShortFormOf(hostName, machine);
}

} // namespace paneprobe::ClientMachine
