#include "platform/applications/WindowServer.h"

#include "platform/applications/RunningApplication.h"
#include "platform/process/ProcFs.h"
#include "platform/process/SeenClients.h"
#include "platform/x11/X11Clients.h"

#include <map>
#include <mutex>
#include <tuple>

namespace paneprobe::WindowServer {

namespace Key = WindowInfoParser::Key;

Dictionary windowDictionary(const WindowFacts& facts, const std::optional<std::string>& ownerName) {
    Dictionary entry;
    entry.emplace(Key::number, Number::integer(facts.id));
    if (facts.pid) {
        entry.emplace(Key::ownerPID, Number::integer(*facts.pid));
        if (facts.pidClaimed) {
            entry.emplace(Key::ownerPIDClaimed, Number::boolean(true));
        }
    }
    if (ownerName) {
        entry.emplace(Key::ownerName, *ownerName);
    }
    if (facts.title) {
        entry.emplace(Key::name, *facts.title);
    }
    entry.emplace(Key::bounds, Dictionary{
                                   {"X", Number::real(facts.frame.origin.x)},
                                   {"Y", Number::real(facts.frame.origin.y)},
                                   {"Width", Number::real(facts.frame.size.width)},
                                   {"Height", Number::real(facts.frame.size.height)},
                               });
    entry.emplace(Key::layer, Number::integer(facts.layer()));
    entry.emplace(Key::alpha, Number::real(facts.alpha));
    entry.emplace(Key::isOnscreen, Number::boolean(facts.isOnScreen()));
    return entry;
}

std::optional<std::string> ownerName(std::optional<std::int32_t> pid,
                                     const std::vector<WindowClass>& recordClasses,
                                     const std::optional<std::string>& instanceName,
                                     const std::optional<std::string>& className) {
    const std::optional<std::string> windowName = className ? className : instanceName;
    const auto start = pid ? ProcFs::startMicros(*pid) : std::nullopt;
    if (!start) {
        return windowName;
    }
    if (recordClasses.empty()) {
        auto processName = ProcFs::name(*pid);
        return processName ? processName : windowName;
    }
    // Resolving a name reads the executable, its bundle and desktop entries;
    // remember it per process (pid and start time) and its windows' classes.
    using Key = std::tuple<std::int32_t, std::uint64_t, std::vector<WindowClass>>;
    static std::mutex mutex;
    static std::map<Key, std::optional<std::string>> names;
    Key key{*pid, *start, recordClasses};
    {
        std::lock_guard lock(mutex);
        if (auto it = names.find(key); it != names.end()) {
            return it->second;
        }
    }
    auto name = RunningApplications::applicationName(*pid, recordClasses);
    std::lock_guard lock(mutex);
    if (names.size() >= 1024) {
        names.clear();
    }
    names.emplace(std::move(key), name);
    return name;
}

Array copyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow, XConnection& connection) {
    XWindowReader::Request request;
    if (options & kCGWindowListOptionIncludingWindow) {
        if (relativeToWindow == kCGNullWindowID) {
            return {};
        }
        request.only = relativeToWindow;
    }
    const WindowSnapshot snapshot = XWindowReader::read(connection, request);
    // Each client's pid is remembered with its process's start time when
    // first seen, so that a pid that passes on later is told.
    if (connection.sharesProcessSpace()) {
        SeenClients::note(snapshot.clientPids);
    }
    const bool onScreenOnly = options & kCGWindowListOptionOnScreenOnly;
    const bool excludeDesktop = options & kCGWindowListExcludeDesktopElements;

    std::vector<WindowFacts> windows;
    windows.reserve(snapshot.windows.size());
    for (const RawWindow& raw : snapshot.windows) {
        windows.push_back(XWindowReader::parse(raw, connection.atoms(), snapshot.origin, snapshot.hostName));
    }
    // Each pid's application record is made from its managed client windows,
    // front to back, and names every window of the pid.
    std::map<std::int32_t, std::vector<WindowClass>> recordClasses;
    for (const WindowFacts& facts : windows) {
        if (facts.pid && !facts.pidClaimed && !facts.overrideRedirect) {
            recordClasses[*facts.pid].push_back({facts.instanceName, facts.className});
        }
    }
    if (!request.only) {
        X11Clients::rememberClientWindows(connection, X11Clients::clientWindows(windows));
    } else if (!windows.empty() && windows.front().pid && !windows.front().pidClaimed) {
        // The record that names the pid in a full list is made from all its
        // client windows, which this one window (a menu or tooltip, say) may
        // not be one of: one pid has one name in every list.
        const std::int32_t pid = *windows.front().pid;
        std::vector<WindowClass> classes;
        for (const ClientWindow& client : X11Clients::managedClientWindows(connection)) {
            if (client.pid == pid && !client.pidClaimed) {
                classes.push_back({client.instanceName, client.className});
            }
        }
        recordClasses.erase(pid);
        if (!classes.empty()) {
            recordClasses.emplace(pid, std::move(classes));
        }
    }
    static const std::vector<WindowClass> noRecord;
    // Pids of another process space name other processes here: the windows
    // are named by their classes alone.
    const bool ownPids = connection.sharesProcessSpace();
    using OwnerKey =
        std::tuple<std::optional<std::int32_t>, std::optional<std::string>, std::optional<std::string>>;
    std::map<OwnerKey, std::optional<std::string>> ownerNames;

    Array list;
    list.reserve(windows.size());
    for (const WindowFacts& facts : windows) {
        if (onScreenOnly && !facts.isOnScreen()) {
            continue;
        }
        if (excludeDesktop && facts.effectiveType() == WindowType::Desktop) {
            continue;
        }
        // A claimed pid lends the window no process's name: it is named by
        // its own class.
        const std::optional<std::int32_t> pid = facts.pidClaimed ? std::nullopt : facts.pid;
        const auto record = pid ? recordClasses.find(*pid) : recordClasses.end();
        const bool hasRecord = record != recordClasses.end();
        // With a record, one name for the pid; without, the window's class
        // may still be needed when the process has no name.
        const OwnerKey key{pid, hasRecord ? std::nullopt : facts.instanceName,
                           hasRecord ? std::nullopt : facts.className};
        auto name = ownerNames.find(key);
        if (name == ownerNames.end()) {
            name = ownerNames
                       .emplace(key,
                                ownerName(ownPids ? pid : std::nullopt, hasRecord ? record->second : noRecord,
                                          facts.instanceName, facts.className))
                       .first;
        }
        list.emplace_back(windowDictionary(facts, name->second));
    }
    return list;
}

} // namespace paneprobe::WindowServer
