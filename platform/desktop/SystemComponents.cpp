#include "platform/desktop/SystemComponents.h"

#include "platform/ThisProcess.h"
#include "platform/x11/XClientIds.h"
#include "platform/x11/XProperties.h"
#include "platform/x11/XWindowReader.h"

#include <xcb/res.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace paneprobe::SystemComponents {

namespace {

constexpr std::chrono::milliseconds kRecentComponents{250};

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_get_selection_owner_cookie_t cookie) {
    XReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// A value of os-release: unquoted, with its backslash escapes resolved.
std::string shellValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        if (quote == '\'') {
            return std::string(value);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        out += value[i];
    }
    return out;
}

std::string readFile(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

namespace {

// What one read of the window list tells of the session's components.
struct DesktopOwners {
    // Some client holds another's window as a window manager's frame does.
    bool frames = false;
    // The pids of the frames' makers.
    std::vector<std::int32_t> frameOwners;
    // The frames' makers and the owners of docks and desktops.
    std::vector<std::int32_t> components;
};

void addOnce(std::vector<std::int32_t>& pids, std::int32_t pid) {
    if (pid > 0 && std::find(pids.begin(), pids.end(), pid) == pids.end()) {
        pids.push_back(pid);
    }
}

DesktopOwners desktopOwners(XConnection& connection) {
    if (!connection.connection()) {
        return {};
    }
    // The answer of a moment ago serves: the owners of one window list are
    // looked up one after another, and each lookup asks for the profile.
    struct Recent {
        const XConnection* connection = nullptr;
        std::chrono::steady_clock::time_point time;
        DesktopOwners owners;
    };
    thread_local Recent recent;
    const auto now = std::chrono::steady_clock::now();
    if (recent.connection == &connection && now - recent.time < kRecentComponents) {
        return recent.owners;
    }
    // Every listed window, override-redirect panels included.
    const WindowSnapshot snapshot = XWindowReader::read(connection, {});
    DesktopOwners owners;
    for (const RawWindow& raw : snapshot.windows) {
        owners.frames = owners.frames || raw.framed;
        if (raw.framePid &&
            *raw.framePid <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            addOnce(owners.frameOwners, static_cast<std::int32_t>(*raw.framePid));
            addOnce(owners.components, static_cast<std::int32_t>(*raw.framePid));
        }
        const WindowFacts facts =
            XWindowReader::parse(raw, connection.atoms(), snapshot.origin, snapshot.hostName);
        const WindowType type = facts.effectiveType();
        // A pid the window only claims is no component's.
        if ((type == WindowType::Dock || type == WindowType::Desktop) && facts.pid && !facts.pidClaimed) {
            addOnce(owners.components, *facts.pid);
        }
    }
    recent = {&connection, now, owners};
    return owners;
}

// The pid the server reports for the client that made the window.
std::optional<std::int32_t> makerPid(xcb_connection_t* c, xcb_res_query_client_ids_cookie_t cookie) {
    XReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c, cookie, nullptr));
    const auto pid = reply ? XClientIds::firstPid(*reply) : std::nullopt;
    if (pid && *pid > 0 && *pid <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return static_cast<std::int32_t>(*pid);
    }
    return std::nullopt;
}

} // namespace

std::vector<std::int32_t> sessionPids(XConnection& connection) {
    xcb_connection_t* c = connection.connection();
    if (!c || !connection.hasClientIds()) {
        return {};
    }
    const auto wm = xcb_get_selection_owner(c, connection.windowManagerSelection());
    const auto compositor = xcb_get_selection_owner(c, connection.compositorSelection());
    const auto check =
        XProperties::request(c, connection.root(), connection.atom(XAtom::NET_SUPPORTING_WM_CHECK), 1);
    const std::vector<xcb_window_t> owners{selectionOwner(c, wm), selectionOwner(c, compositor)};
    // A stale or forged check names some other client's window.
    const auto checkWindow =
        XProperties::supportingWmWindow(c, connection.atom(XAtom::NET_SUPPORTING_WM_CHECK), check);
    // One query per window: a stale id makes only its own query fail.
    auto query = [c](xcb_window_t window) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        return xcb_res_query_client_ids(c, 1, &spec);
    };
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    for (const xcb_window_t window : owners) {
        if (window != XCB_WINDOW_NONE) {
            cookies.push_back(query(window));
        }
    }
    const auto checkCookie = checkWindow ? std::optional(query(*checkWindow)) : std::nullopt;
    std::vector<std::int32_t> pids;
    for (const auto& cookie : cookies) {
        if (const auto pid = makerPid(c, cookie)) {
            addOnce(pids, *pid);
        }
    }
    if (checkCookie) {
        // Any client may write the check on the root and on a window of
        // another: where frames show the manager, the check names it only
        // when the frames' maker made the check's window.
        if (const auto pid = makerPid(c, *checkCookie)) {
            const DesktopOwners desktop = desktopOwners(connection);
            if (!desktop.frames || std::find(desktop.frameOwners.begin(), desktop.frameOwners.end(), *pid) !=
                                       desktop.frameOwners.end()) {
                addOnce(pids, *pid);
            }
        }
    }
    return pids;
}

std::vector<std::int32_t> desktopComponentPids(XConnection& connection) {
    return desktopOwners(connection).components;
}

std::vector<std::int32_t> frameOwnerPids(XConnection& connection) {
    return desktopOwners(connection).frameOwners;
}

SystemProfile profile(XConnection& connection) {
    SystemProfile result = SystemProfile::linuxDesktop();
    result.criticalPids = sessionPids(connection);
    for (const std::int32_t pid : desktopComponentPids(connection)) {
        if (std::find(result.criticalPids.begin(), result.criticalPids.end(), pid) ==
            result.criticalPids.end()) {
            result.criticalPids.push_back(pid);
        }
    }
    return result;
}

const PlatformWording& wording() {
    return PlatformWording::linuxDesktop();
}

std::string systemVersion() {
    std::string osRelease = readFile("/etc/os-release");
    if (osRelease.empty()) {
        osRelease = readFile("/usr/lib/os-release");
    }
    return systemVersion(osRelease, ThisProcess::kernelRelease().value_or(""));
}

std::string systemVersion(std::string_view osRelease, std::string_view kernelRelease) {
    // os-release's own default for a missing name.
    std::string pretty = "Linux";
    while (!osRelease.empty()) {
        const std::size_t end = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, end);
        osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.starts_with(key)) {
            std::string value = shellValue(line.substr(key.size()));
            if (!value.empty()) {
                pretty = std::move(value);
            }
        }
    }
    // "6.1.0-18-amd64" is kernel 6.1.0.
    const std::size_t numbers = kernelRelease.find_first_not_of("0123456789.");
    std::string_view kernel = kernelRelease.substr(0, numbers);
    while (kernel.ends_with('.')) {
        kernel.remove_suffix(1);
    }
    if (kernel.empty()) {
        return pretty;
    }
    return pretty + ", kernel " + std::string(kernel);
}

} // namespace paneprobe::SystemComponents
