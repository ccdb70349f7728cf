#include "platform/applications/RunningApplication.h"

#include "platform/desktop/Bundle.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/FileIcons.h"
#include "platform/process/ExecutableArchitecture.h"
#include "platform/process/ProcFs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace fs = std::filesystem;

namespace paneprobe {

namespace {

// How old a window-list read may be for records of the windows it listed.
constexpr std::chrono::milliseconds kRecentRead{500};

bool showsInTaskbar(const ClientWindow& window) {
    return (window.type == WindowType::Normal || window.type == WindowType::Dialog) && !window.skipTaskbar;
}

// A name as compared with another spelling of it: its ASCII letters and
// digits, in lower case ("Gnome-Calculator", "gnome_calculator").
std::string spelling(std::string_view name) {
    std::string out;
    for (const unsigned char c : name) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += char(c);
    }
    return out;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty())
        return std::nullopt;
    return text;
}

// The executable and the arguments a process was started with.
struct Program {
    std::optional<std::string> executable;
    std::vector<std::string> arguments;
    auto operator<=>(const Program&) const = default;
};

// The process's own desktop entry: one whose program is its executable
// (DesktopEntries::ofProcess). A window's class, which any client may write,
// only chooses among those, front-most window first; without one that it
// names, the first. Every entry some order of the windows would give goes
// into `choices`.
std::optional<DesktopEntry> desktopEntryFor(const std::vector<WindowClass>& classes, const Program& program,
                                            std::vector<std::string>& choices) {
    if (!program.executable)
        return std::nullopt;
    const auto own = DesktopEntries::ofProcess(*program.executable, program.arguments);
    std::optional<DesktopEntry> chosen;
    for (const auto& windowClass : classes) {
        auto entry = DesktopEntries::forWindowClass(own, windowClass.instanceName.value_or(""),
                                                    windowClass.className.value_or(""));
        if (!entry)
            continue;
        if (std::find(choices.begin(), choices.end(), entry->id) == choices.end())
            choices.push_back(entry->id);
        if (!chosen)
            chosen = std::move(entry);
    }
    // A helper (NoDisplay) is the application only when a class names it.
    if (!chosen && !own.empty() && !own.front().noDisplay)
        chosen = own.front();
    return chosen;
}

// Where an application's name, identifier and icon come from: its bundle,
// else its own desktop entry (its window class choosing among several), else
// its window class where that spells its own name (else the process name:
// see identifyProcess).
struct Identity {
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    // Every identifier the record could give for some order of the windows.
    std::vector<std::string> bundleIdentifiers;
    std::optional<std::string> bundleURL;
    std::optional<std::string> iconFile;
    std::optional<std::string> iconName;
};

Identity identify(const Program& program, const std::vector<WindowClass>& classes) {
    Identity identity;
    std::optional<Bundle> bundle;
    if (const auto& executable = program.executable) {
        if (auto location = Bundle::enclosingApplication(*executable))
            bundle = Bundle::open(*location);
    }
    if (bundle) {
        identity.bundleURL = bundle->bundlePath();
        identity.bundleIdentifier = nonEmpty(bundle->bundleIdentifier());
        identity.localizedName = nonEmpty(bundle->infoString("CFBundleDisplayName"));
        if (!identity.localizedName)
            identity.localizedName = nonEmpty(bundle->infoString("CFBundleName"));
        if (!identity.localizedName)
            identity.localizedName = nonEmpty(fs::path(bundle->bundlePath()).stem().string());
        identity.iconFile = FileIcons::bundleIconFile(*bundle);
    } else if (auto entry = desktopEntryFor(classes, program, identity.bundleIdentifiers)) {
        identity.bundleURL = entry->path;
        identity.bundleIdentifier = entry->id;
        identity.localizedName = nonEmpty(entry->name);
        if (entry->icon && entry->icon->front() == '/')
            identity.iconFile = entry->icon;
        else
            identity.iconName = entry->icon;
    }
    if (identity.bundleIdentifier && identity.bundleIdentifiers.empty())
        identity.bundleIdentifiers.push_back(*identity.bundleIdentifier);
    // Without a bundle or entry the window's class, which any client may
    // write, names the process only where it spells the process's own name
    // (its executable's, or the one it was started by: "XTerm" for xterm);
    // there is no identifier to give.
    if (!identity.localizedName) {
        std::vector<std::string> own;
        if (program.executable)
            own.push_back(spelling(fs::path(*program.executable).filename().string()));
        if (!program.arguments.empty())
            own.push_back(spelling(fs::path(program.arguments.front()).filename().string()));
        std::erase(own, std::string());
        const auto isOwn = [&own](const std::optional<std::string>& name) {
            return name && std::find(own.begin(), own.end(), spelling(*name)) != own.end();
        };
        for (const auto& windowClass : classes) {
            if (isOwn(windowClass.className))
                identity.localizedName = windowClass.className;
            else if (isOwn(windowClass.instanceName))
                identity.localizedName = windowClass.instanceName;
            if (identity.localizedName)
                break;
        }
    }
    return identity;
}

// identify() for a process: naming the owners of a window list and making
// their records right after both need one, so what the desktop entries and
// window classes tell is kept until the entries change. Bundles are read
// each time, and so is the process name, which a process may change.
Identity identifyProcess(std::int32_t pid, const std::optional<std::string>& executable,
                         const std::vector<WindowClass>& classes) {
    Identity identity;
    Program program{executable, ProcFs::commandLine(pid)};
    if (executable && Bundle::enclosingApplication(*executable)) {
        identity = identify(program, classes);
    } else {
        using Key = std::pair<Program, std::vector<WindowClass>>;
        static std::mutex mutex;
        static std::map<Key, Identity> known;
        static std::uint64_t knownGeneration = 0;
        const std::uint64_t generation = DesktopEntries::generation();
        Key key{std::move(program), classes};
        std::unique_lock lock(mutex);
        if (generation != knownGeneration || known.size() >= 256) {
            known.clear();
            knownGeneration = generation;
        }
        if (auto it = known.find(key); it != known.end()) {
            identity = it->second;
        } else {
            lock.unlock();
            identity = identify(key.first, classes);
            lock.lock();
            if (generation == knownGeneration)
                known.emplace(std::move(key), identity);
        }
    }
    if (!identity.localizedName)
        identity.localizedName = ProcFs::name(pid);
    return identity;
}

} // namespace

namespace {

// What make() reads of a process beyond its windows.
struct ProcessFacts {
    std::optional<std::string> executable;
    std::int32_t architecture = 0;
    Identity identity;
    std::chrono::steady_clock::time_point time;
};

// A refresh names the owners of a window list and then makes the records of
// the same processes: the facts read for one serve the other while the read
// is recent. Keyed by pid, start time, window classes and the desktop
// entries' generation, so a new process under a freed pid reads its own.
ProcessFacts processFacts(std::int32_t pid, const std::optional<std::uint64_t>& start,
                          const std::vector<WindowClass>& classes) {
    using Key =
        std::tuple<std::int32_t, std::optional<std::uint64_t>, std::vector<WindowClass>, std::uint64_t>;
    static std::mutex mutex;
    static std::map<Key, ProcessFacts> recent;
    static std::chrono::steady_clock::time_point swept;
    const auto now = std::chrono::steady_clock::now();
    Key key{pid, start, classes, DesktopEntries::generation()};
    {
        std::lock_guard lock(mutex);
        // Swept once per period, not per call: a refresh makes hundreds.
        if (now - swept > kRecentRead) {
            std::erase_if(recent, [now](const auto& entry) { return now - entry.second.time > kRecentRead; });
            swept = now;
        }
        if (start) {
            if (const auto found = recent.find(key);
                found != recent.end() && now - found->second.time <= kRecentRead)
                return found->second;
        }
    }
    ProcessFacts facts;
    facts.time = now;
    facts.executable = ProcFs::executablePath(pid);
    if (const auto codes = ExecutableArchitecture::ofProcess(pid); !codes.empty())
        facts.architecture = codes.front();
    facts.identity = identifyProcess(pid, facts.executable, classes);
    if (start) {
        std::lock_guard lock(mutex);
        recent.insert_or_assign(std::move(key), facts);
    }
    return facts;
}

} // namespace

RunningApplication RunningApplication::make(std::int32_t pid, const std::vector<ClientWindow>& windows) {
    RunningApplication app;
    app.pid_ = pid;
    for (const auto& window : windows)
        app.windows_.push_back(window.window);
    if (std::any_of(windows.begin(), windows.end(), showsInTaskbar))
        app.activationPolicy_ = ActivationPolicy::regular;
    app.hidden_ = !windows.empty() && std::none_of(windows.begin(), windows.end(),
                                                   [](const ClientWindow& w) { return w.isOnScreen; });
    app.startMicros_ = ProcFs::startMicros(pid);

    std::vector<WindowClass> classes;
    for (const auto& window : windows)
        classes.push_back({window.instanceName, window.className});
    ProcessFacts facts = processFacts(pid, app.startMicros_, classes);
    app.executableURL_ = std::move(facts.executable);
    app.executableArchitecture_ = facts.architecture;
    Identity& identity = facts.identity;
    app.localizedName_ = std::move(identity.localizedName);
    app.bundleIdentifier_ = std::move(identity.bundleIdentifier);
    app.bundleIdentifiers_ = std::move(identity.bundleIdentifiers);
    app.bundleURL_ = std::move(identity.bundleURL);
    app.iconFile_ = std::move(identity.iconFile);
    app.iconName_ = std::move(identity.iconName);
    return app;
}

bool RunningApplication::answersTo(std::string_view bundleIdentifier) const {
    return std::find(bundleIdentifiers_.begin(), bundleIdentifiers_.end(), bundleIdentifier) !=
           bundleIdentifiers_.end();
}

std::optional<std::chrono::system_clock::time_point> RunningApplication::launchDate() const {
    if (!startMicros_)
        return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::microseconds(*startMicros_)));
}

bool RunningApplication::isTerminated() const {
    // An exited child that its parent has not collected yet still has a
    // record, but nothing of it runs.
    if (startMicros_) {
        const auto state = ProcFs::processStat(pid_);
        return !state || state->state == 'Z' || state->startMicros != *startMicros_;
    }
    if (ProcFs::isZombie(pid_))
        return true;
    return kill(pid_, 0) != 0 && errno == ESRCH;
}

QIcon RunningApplication::icon() const {
    if (iconFile_) {
        QIcon icon(QString::fromStdString(*iconFile_));
        if (!icon.isNull())
            return icon;
    }
    if (iconName_) {
        QIcon icon = QIcon::fromTheme(QString::fromStdString(*iconName_));
        if (!icon.isNull())
            return icon;
    }
    // One window's icon, the front-most that has one: an icon can be 4 MiB,
    // and the application's windows all carry the same. Every size goes into
    // the QIcon, which draws the one nearest to the size asked for.
    XConnection& connection = XConnection::forThisThread();
    for (const std::uint32_t window : windows_) {
        const auto images = X11Clients::windowIconImages(window, connection);
        if (images.empty())
            continue;
        QIcon icon;
        for (const QImage& image : images)
            icon.addPixmap(QPixmap::fromImage(image));
        return icon;
    }
    return {};
}

namespace RunningApplications {

namespace {

// A window whose pid the server reports; a claimed one joins no record.
bool attributed(const ClientWindow& client) {
    return client.pid && *client.pid > 0 && !client.pidClaimed;
}

// The clients of a server whose pids are not ours name no process here.
std::vector<ClientWindow> clientsWithOurPids(XConnection& connection, std::vector<ClientWindow> clients) {
    if (!connection.pidsAreOurs())
        clients.clear();
    return clients;
}

} // namespace

std::vector<RunningApplication> fromClients(const std::vector<ClientWindow>& clients) {
    std::map<std::int32_t, std::vector<ClientWindow>> byPid;
    for (const auto& client : clients) {
        if (attributed(client))
            byPid[*client.pid].push_back(client);
    }
    std::vector<RunningApplication> apps;
    apps.reserve(byPid.size());
    for (const auto& [pid, windows] : byPid)
        apps.push_back(RunningApplication::make(pid, windows));
    // Launch order; a process whose start cannot be read goes last.
    std::stable_sort(apps.begin(), apps.end(), [](const RunningApplication& a, const RunningApplication& b) {
        auto key = [](const RunningApplication& app) {
            return std::make_pair(app.startMicros().value_or(UINT64_MAX), app.processIdentifier());
        };
        return key(a) < key(b);
    });
    return apps;
}

std::vector<RunningApplication> all() {
    XConnection& connection = XConnection::forThisThread();
    return fromClients(clientsWithOurPids(connection, X11Clients::managedClientWindows(connection)));
}

std::vector<RunningApplication> allRecent() {
    XConnection& connection = XConnection::forThisThread();
    auto clients = X11Clients::recentClientWindows(connection, kRecentRead);
    if (!clients)
        clients = X11Clients::managedClientWindows(connection);
    return fromClients(clientsWithOurPids(connection, std::move(*clients)));
}

std::optional<RunningApplication> withProcessIdentifier(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    std::vector<ClientWindow> windows;
    XConnection& connection = XConnection::forThisThread();
    for (auto& client : clientsWithOurPids(connection, X11Clients::managedClientWindows(connection))) {
        if (attributed(client) && client.pid == pid)
            windows.push_back(std::move(client));
    }
    if (windows.empty())
        return std::nullopt;
    return RunningApplication::make(pid, windows);
}

std::map<std::int32_t, RunningApplication> withProcessIdentifiers(const std::vector<std::int32_t>& pids) {
    std::map<std::int32_t, std::vector<ClientWindow>> byPid;
    for (const std::int32_t pid : pids) {
        if (pid > 0)
            byPid[pid];
    }
    std::map<std::int32_t, RunningApplication> apps;
    if (byPid.empty())
        return apps;
    // The window list read a moment ago serves, when there was one: owners
    // are named right after the read that listed their windows.
    XConnection& connection = XConnection::forThisThread();
    if (!connection.pidsAreOurs())
        return apps;
    auto clients = X11Clients::recentClientWindows(connection, kRecentRead);
    if (!clients)
        clients = X11Clients::managedClientWindows(connection);
    for (auto& client : *clients) {
        if (!attributed(client))
            continue;
        if (auto it = byPid.find(*client.pid); it != byPid.end())
            it->second.push_back(std::move(client));
    }
    for (const auto& [pid, windows] : byPid) {
        if (!windows.empty())
            apps.emplace(pid, RunningApplication::make(pid, windows));
    }
    return apps;
}

std::vector<RunningApplication> withBundleIdentifier(std::string_view bundleIdentifier) {
    std::vector<RunningApplication> matches;
    for (auto& app : all()) {
        if (app.bundleIdentifier() == bundleIdentifier)
            matches.push_back(std::move(app));
    }
    return matches;
}

} // namespace RunningApplications

std::optional<std::string> RunningApplications::applicationName(std::int32_t pid,
                                                                const std::vector<WindowClass>& classes) {
    return identifyProcess(pid, ProcFs::executablePath(pid), classes).localizedName;
}

} // namespace paneprobe
