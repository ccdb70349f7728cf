/*
 * Builds the window list as an array of dictionaries, one per window. copyWindowInfo reads a
 * snapshot through XWindowReader, drops the windows its option bits exclude, and turns each
 * remaining window's facts into a dictionary with windowDictionary. Owner names come from
 * applicationName, which keeps a process-wide cache keyed by pid, process start time and window
 * class, guarded by a mutex. copyWindowInfo adds a per-call map on top of that cache, so windows
 * that share an owner are resolved once.
 */
#include "platform/WindowServer.h"

#include "platform/ProcFs.h"
#include "platform/RunningApplication.h"

#include <map>
#include <mutex>
#include <tuple>

namespace paneprobe::WindowServer {

// Pid, owner name and title keys appear only when known; bounds, layer, alpha and on-screen state
// are always set, with bounds as a nested dictionary of reals.
Dictionary windowDictionary(const WindowFacts& facts, const std::optional<std::string>& ownerName) {
    Dictionary entry;
    entry.emplace(kCGWindowNumber, Number::integer(facts.id));
    if (facts.pid) {
        entry.emplace(kCGWindowOwnerPID, Number::integer(*facts.pid));
    }
    if (ownerName) {
        entry.emplace(kCGWindowOwnerName, *ownerName);
    }
    if (facts.title) {
        entry.emplace(kCGWindowName, *facts.title);
    }
    entry.emplace(kCGWindowBounds, Dictionary{
                                       {"X", Number::real(facts.frame.origin.x)},
                                       {"Y", Number::real(facts.frame.origin.y)},
                                       {"Width", Number::real(facts.frame.size.width)},
                                       {"Height", Number::real(facts.frame.size.height)},
                                   });
    entry.emplace(kCGWindowLayer, Number::integer(facts.layer()));
    entry.emplace(kCGWindowAlpha, Number::real(facts.alpha));
    entry.emplace(kCGWindowIsOnscreen, Number::boolean(facts.isOnScreen()));
    return entry;
}

std::optional<std::string> applicationName(std::optional<std::int32_t> pid,
                                           const std::optional<std::string>& instanceName,
                                           const std::optional<std::string>& className) {
    if (!pid) {
        // Without a pid nothing is cached: the class name wins, then the instance name, else the
        // name is absent.
        return className ? className : instanceName;
    }
    // Resolving a name reads the executable, its bundle and desktop entries;
    // remember it per process (pid and start time) and window class.
    using Key = std::tuple<std::int32_t, std::uint64_t, std::optional<std::string>, std::optional<std::string>>;
    static std::mutex mutex;
    static std::map<Key, std::optional<std::string>> names;
    // The start time tells a reused pid apart from the process first seen under it; when it cannot
    // be read, the name falls back as above.
    const auto start = ProcFs::startMicros(*pid);
    if (!start) {
        return className ? className : instanceName;
    }
    Key key{*pid, *start, instanceName, className};
    {
        std::lock_guard lock(mutex);
        if (auto it = names.find(key); it != names.end()) {
            return it->second;
        }
    }
    // The name is resolved outside the lock, so a slow lookup holds up no other thread; two
    // threads may resolve the same key, and emplace then keeps the first entry.
    auto name = RunningApplications::applicationName(*pid, instanceName, className);
    std::lock_guard lock(mutex);
    // The cache is bounded by emptying the whole map at 1024 entries rather than evicting single
    // ones.
    if (names.size() >= 1024) {
        names.clear();
    }
    names.emplace(std::move(key), name);
    return name;
}

Array copyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow, XConnection& connection) {
    XWindowReader::Request request;
    if (options & kCGWindowListOptionIncludingWindow) {
        // Asking to include the null window gives an empty list; otherwise only that one window is
        // read.
        if (relativeToWindow == kCGNullWindowID) {
            return {};
        }
        request.only = relativeToWindow;
    }
    const WindowSnapshot snapshot = XWindowReader::read(connection, request);
    const bool onScreenOnly = options & kCGWindowListOptionOnScreenOnly;
    const bool excludeDesktop = options & kCGWindowListExcludeDesktopElements;

    Array list;
    list.reserve(snapshot.windows.size());
    // Windows of one application share its name; look it up once.
    using OwnerKey = std::tuple<std::optional<std::int32_t>, std::optional<std::string>, std::optional<std::string>>;
    std::map<OwnerKey, std::optional<std::string>> ownerNames;
    for (const RawWindow& raw : snapshot.windows) {
        const WindowFacts facts = XWindowReader::parse(raw, connection.atoms(), snapshot.origin, snapshot.hostName);
        if (onScreenOnly && !facts.isOnScreen()) {
            continue;
        }
        if (excludeDesktop && facts.effectiveType() == WindowType::Desktop) {
            continue;
        }
        const OwnerKey key{facts.pid, facts.instanceName, facts.className};
        auto name = ownerNames.find(key);
        if (name == ownerNames.end()) {
            name = ownerNames.emplace(key, applicationName(facts.pid, facts.instanceName, facts.className)).first;
        }
        const std::optional<std::string>& owner = name->second;
        // The list keeps the snapshot's order, minus the skipped windows.
        list.emplace_back(windowDictionary(facts, owner));
    }
    return list;
}

} // namespace paneprobe::WindowServer
