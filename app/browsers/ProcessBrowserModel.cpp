/*
 * Holds the state of the process browser. refresh() reads one window snapshot and groups its rows
 * by owner pid. It then builds one ProcessRow per running application, per remaining window owner
 * and per other display client, and sorts them by localized name. Query, windows switch, expanded
 * set and selected window are published fields that signal on every assignment, and shown()
 * filters rows through ProcessQuery. Detail models are cached by window id, owner pid and start
 * time, and refresh() retires those whose key is no longer listed.
 */
#include "app/browsers/ProcessBrowserModel.h"

#include "app/browsers/LocalizedOrder.h"
#include "app/detail/WindowDetailModel.h"
#include "app/services/LibProc.h"
#include "app/services/ProcessMetadataService.h"
#include "core/Text.h"
#include "core/WindowSearch.h"
#include "platform/ThisProcess.h"
#include "platform/applications/RunningApplication.h"
#include "platform/desktop/Bundle.h"
#include "platform/process/DisplayConnections.h"
#include "platform/process/ProcFs.h"
#include "platform/process/ProcessHandle.h"
#include "platform/x11/X11Clients.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace paneprobe {

namespace {

// The search of one query over many rows.
class ProcessQuery {
  public:
    // The query text is case-folded once here, so each match folds only the titles, not the query
    // again.
    explicit ProcessQuery(std::string_view query) : query_(query), titleText_(caseFolded(query_.text)) {}

    // Tries the cheap checks first: match-all, pid, window id, then the name fields, and finally a
    // substring search in each window title.
    bool matches(const ProcessRow& row) const {
        if (query_.matchesAll)
            return true;
        // A number that misses the pid and every window id falls through to the text checks, so
        // "12" can still match a name containing it.
        if (query_.number && *query_.number == row.pid)
            return true;
        for (const WindowRow& window : row.windows) {
            if (query_.namesWindowID(window.id()))
                return true;
        }
        // A query of diacritical marks alone folds to nothing in the texts
        // that ignore them.
        if (!query_.folded.empty() &&
            (query_.foundIn(row.name) || query_.foundInOptional(row.bundleIdentifier) ||
             query_.foundInOptional(row.executablePath)))
            return true;
        // Titles are compared by case folding alone, unlike the name fields. A row whose windows
        // have no titles cannot match here.
        return std::any_of(row.windows.begin(), row.windows.end(), [this](const WindowRow& window) {
            return window.window.title &&
                   caseFolded(*window.window.title).find(titleText_) != std::string::npos;
        });
    }

  private:
    WindowSearch::Query query_;
    std::string titleText_;
};

} // namespace

// Binds each source to a system reader. A test can build Sources by hand and leave displayClients,
// executablePath or startMicros empty.
ProcessBrowserModel::Sources ProcessBrowserModel::Sources::live() {
    Sources sources;
    sources.windows = BrowserSources::live();
    sources.applications = [] {
        // The active window is read once and shared by every application's check below.
        const auto active = X11Clients::activeWindow();
        std::vector<Application> applications;
        for (const RunningApplication& app : RunningApplications::allRecent()) {
            Application entry;
            entry.pid = app.processIdentifier();
            entry.localizedName = app.localizedName();
            entry.bundleIdentifier = app.bundleIdentifier();
            entry.executablePath = app.executableURL();
            // A version is read only when the application has a bundle URL and that bundle opens;
            // otherwise it stays empty.
            if (app.bundleURL()) {
                if (auto bundle = Bundle::open(*app.bundleURL()))
                    entry.version = bundle->infoString("CFBundleShortVersionString");
            }
            entry.activationPolicy = static_cast<std::int64_t>(app.activationPolicy());
            entry.hidden = app.isHidden();
            // An application counts as active when the active window is among its windows. With no
            // active window, none is active.
            entry.active = active && std::find(app.windows().begin(), app.windows().end(), *active) !=
                                         app.windows().end();
            entry.terminated = app.isTerminated();
            applications.push_back(std::move(entry));
        }
        return applications;
    };
    sources.displayClients = [](const std::unordered_set<std::int32_t>& listed) {
        return DisplayConnections::clientProcesses(XConnection::forThisThread(), listed);
    };
    sources.processName = [](std::int32_t pid) { return LibProc::name(pid); };
    sources.executablePath = [](std::int32_t pid) { return ProcFs::executablePath(pid); };
    sources.isRunning = [](std::int32_t pid) { return ProcessHandle::exists(pid); };
    sources.startMicros = [](std::int32_t pid) { return ProcFs::startMicros(pid); };
    sources.ownPID = ThisProcess::pid();
    return sources;
}

// Delegates to the constructor that takes sources, using live ones.
ProcessBrowserModel::ProcessBrowserModel(QObject* parent) : ProcessBrowserModel(Sources::live(), parent) {}

ProcessBrowserModel::ProcessBrowserModel(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

ProcessBrowserModel::~ProcessBrowserModel() = default;

// Each setter emits even when the value is unchanged, so callers compare first to avoid loops.
void ProcessBrowserModel::setQuery(std::string query) {
    query_ = std::move(query);
    emit queryChanged();
}

void ProcessBrowserModel::setOnlyWithWindows(bool only) {
    onlyWithWindows_ = only;
    emit onlyWithWindowsChanged();
}

void ProcessBrowserModel::setExpanded(std::set<std::int32_t> expanded) {
    expanded_ = std::move(expanded);
    emit expandedChanged();
}

void ProcessBrowserModel::setSelectedWindow(std::optional<std::uint32_t> id) {
    selectedWindow_ = id;
    emit selectedWindowChanged();
}

void ProcessBrowserModel::refresh() {
    // One read of each process's start time serves every reader below.
    const ProcFs::StatScope stats;
    BrowserSnapshot read = sources_.windows.read();
    snapshot_ = std::move(read.snapshot);
    displays_ = std::move(read.displays);

    // The windows of each owner, owners in the order they first appear.
    std::vector<std::int32_t> owners;
    std::unordered_map<std::int32_t, std::vector<WindowRow>> windowsOf;
    // starts_ is rebuilt on each refresh with one start read per window owner.
    starts_.clear();
    std::set<OwnedWindow> listed;
    for (WindowRow& row : read.rows) {
        // try_emplace reports whether this pid is new, so owners keeps first-appearance order and
        // each start is read once. Example: rows owned by 10, 20, 10 give owners [10, 20] and two
        // start reads.
        auto [entry, added] = windowsOf.try_emplace(row.window.ownerPID);
        if (added) {
            owners.push_back(row.window.ownerPID);
            starts_[row.window.ownerPID] =
                sources_.startMicros ? sources_.startMicros(row.window.ownerPID) : std::nullopt;
        }
        // The key takes the owner's start from starts_, which is filled just above for a new
        // owner. listed is used at the end to prune the detail cache.
        listed.insert(ownedWindow(row));
        entry->second.push_back(std::move(row));
    }
    // Reuses the starts read for window owners; any other positive pid is read fresh, and a
    // non-positive pid gets none.
    const auto startOf = [this](std::int32_t pid) -> std::optional<std::uint64_t> {
        if (const auto known = starts_.find(pid); known != starts_.end())
            return known->second;
        return sources_.startMicros && pid > 0 ? sources_.startMicros(pid) : std::nullopt;
    };
    const auto takeWindows = [&windowsOf](std::int32_t pid) {
        const auto found = windowsOf.find(pid);
        // Moves a pid's window group into its row instead of copying it; taken makes sure each pid
        // asks only once.
        return found == windowsOf.end() ? std::vector<WindowRow>() : std::move(found->second);
    };

    std::vector<ProcessRow> rows;
    std::unordered_set<std::int32_t> taken;
    // Applications come first, in workspace order. This program, terminated ones and repeated pids
    // are skipped, and taken records each pid so the later passes skip it.
    for (Application& app : sources_.applications()) {
        if (app.pid == sources_.ownPID || app.terminated || !taken.insert(app.pid).second)
            continue;
        ProcessRow row;
        row.pid = app.pid;
        row.start = startOf(app.pid);
        // The name falls back from the localized name to the kernel's name, then to "PID n".
        if (app.localizedName)
            row.name = *app.localizedName;
        else
            row.name = sources_.processName(app.pid).value_or("PID " + std::to_string(app.pid));
        row.bundleIdentifier = std::move(app.bundleIdentifier);
        row.executablePath = std::move(app.executablePath);
        row.version = std::move(app.version);
        row.kind = ProcessMetadataService::policyText(app.activationPolicy);
        // Hidden wins over active.
        row.state = app.hidden ? "Hidden" : app.active ? "Active" : "Running";
        row.windows = takeWindows(app.pid);
        rows.push_back(std::move(row));
    }
    // Next come window owners with no application record, in the order their windows first appear.
    for (std::int32_t pid : owners) {
        if (pid == sources_.ownPID || taken.contains(pid))
            continue;
        ProcessRow row;
        row.pid = pid;
        row.start = startOf(pid);
        if (pid == WindowInfo::noOwnerPID) {
            // The windows whose owner the server does not report: no process.
            row.name = "Owner not reported";
            row.kind = "No process ID";
            row.state = "Unknown";
            row.windows = takeWindows(pid);
            rows.push_back(std::move(row));
            continue;
        }
        // Owner details come from the directory read with the snapshot; a pid missing there gets
        // only a generic name and kind.
        if (const auto owner = read.owners.find(pid); owner != read.owners.end()) {
            row.name = owner->second.name;
            row.bundleIdentifier = owner->second.bundleIdentifier;
            row.executablePath = owner->second.executablePath;
            row.kind = owner->second.traits.isSystem ? "System process" : "Process (no app record)";
        } else {
            row.name = "PID " + std::to_string(pid);
            row.kind = "Process (no app record)";
        }
        // The state is checked live, since an owner may have exited after its windows were listed.
        row.state = sources_.isRunning(pid) ? "Running" : "Exited";
        row.windows = takeWindows(pid);
        rows.push_back(std::move(row));
    }
    // The other clients of the display: running applications that show no
    // window in the list (not yet, or not any more).
    if (sources_.displayClients) {
        // The processes listed already need no proof of their connection.
        std::unordered_set<std::int32_t> listed = taken;
        // Window owners, including skipped ones such as this program, are added too, so the client
        // lookup need not probe them.
        listed.insert(sources_.ownPID);
        for (const auto& [pid, windows] : windowsOf)
            listed.insert(pid);
        for (const std::int32_t pid : sources_.displayClients(listed)) {
            // Checked again because displayClients may still return pids from the given set.
            if (pid == sources_.ownPID || taken.contains(pid) || windowsOf.contains(pid))
                continue;
            taken.insert(pid);
            ProcessRow row;
            row.pid = pid;
            row.start = startOf(pid);
            row.name = sources_.processName(pid).value_or("PID " + std::to_string(pid));
            row.executablePath = sources_.executablePath ? sources_.executablePath(pid) : std::nullopt;
            // These clients have no application record and show no window, so they take the
            // prohibited policy's text.
            row.kind =
                ProcessMetadataService::policyText(static_cast<std::int64_t>(ActivationPolicy::prohibited));
            row.state = "Running";
            rows.push_back(std::move(row));
        }
    }

    // names holds views into rows; sortedPositions finishes with them before any row is moved out.
    std::vector<std::string_view> names;
    names.reserve(rows.size());
    for (const ProcessRow& row : rows)
        names.emplace_back(row.name);
    std::vector<ProcessRow> sorted;
    sorted.reserve(rows.size());
    // The sort is stable, so rows with equal names keep the order they were built in:
    // applications, then owners, then display clients.
    for (std::size_t at : LocalizedOrder().sortedPositions(names, true))
        sorted.push_back(std::move(rows[at]));
    rows_ = std::move(sorted);
    emit rowsChanged();

    // A listed key keeps its entry even when its QPointer has gone null; detail() replaces such an
    // entry. Unlisted keys are retired when still alive and dropped either way.
    for (auto entry = cache_.begin(); entry != cache_.end();) {
        if (listed.contains(entry->first)) {
            ++entry;
            continue;
        }
        // A pane may still show it until it sees the refresh.
        if (entry->second)
            entry->second->retire();
        // erase returns the next iterator, which keeps the loop valid.
        entry = cache_.erase(entry);
    }
}

// Builds the query once per call and returns copies of the passing rows in rows_ order.
std::vector<ProcessRow> ProcessBrowserModel::shown() const {
    const ProcessQuery query(query_);
    std::vector<ProcessRow> result;
    for (const ProcessRow& row : rows_) {
        if ((!onlyWithWindows_ || !row.windows.empty()) && query.matches(row))
            result.push_back(row);
    }
    return result;
}

bool ProcessBrowserModel::matches(const ProcessRow& row, std::string_view query) {
    return ProcessQuery(query).matches(row);
}

// The start comes from starts_, so a key matches the cache only while refreshes keep reading the
// same start for that owner.
ProcessBrowserModel::OwnedWindow ProcessBrowserModel::ownedWindow(const WindowRow& row) const {
    const auto start = starts_.find(row.window.ownerPID);
    return {row.id(), row.window.ownerPID, start == starts_.end() ? std::nullopt : start->second};
}

// A live cached model is returned as is. Otherwise a new one is made from the current on-screen
// windows and displays, parented to this object, and stored under the key.
WindowDetailModel* ProcessBrowserModel::detail(const WindowRow& row) {
    const OwnedWindow key = ownedWindow(row);
    if (const auto cached = cache_.find(key); cached != cache_.end() && cached->second)
        return cached->second;
    auto* model = new WindowDetailModel(row.window, snapshot_, {}, displays_, this);
    cache_[key] = model;
    return model;
}

// Searches every row, including rows the switch or the search hides.
std::optional<WindowRow> ProcessBrowserModel::window(std::uint32_t id) const {
    for (const ProcessRow& row : rows_) {
        for (const WindowRow& window : row.windows) {
            if (window.id() == id)
                return window;
        }
    }
    return std::nullopt;
}

} // namespace paneprobe
