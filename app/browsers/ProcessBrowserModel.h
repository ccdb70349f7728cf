#pragma once

#include "app/browsers/BrowserSnapshot.h"
#include "core/WindowRowBuilder.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace paneprobe {

class WindowDetailModel;

// One process of the Applications & Processes section with its windows.
struct ProcessRow {
    std::int32_t pid = 0;
    std::string name;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;
    // The bundle's short version string.
    std::optional<std::string> version;
    std::string kind;
    // "Hidden", "Active", "Running" or "Exited".
    std::string state;
    // In window-list order.
    std::vector<WindowRow> windows;
    // The process start time in microseconds: with the pid, what makes it
    // the same process. None when unreadable.
    std::optional<std::uint64_t> start;

    bool operator==(const ProcessRow&) const = default;
};

// The state of the Applications & Processes section: every running
// application (with its windows, or an X client of the display that shows
// none) and every other window owner with its windows, sorted by name,
// filtered by the windows switch and the search, with the expanded
// processes, the selected window and one detail model per window. Every
// published field emits its signal on each assignment. Main thread only.
class ProcessBrowserModel : public QObject {
    Q_OBJECT

  public:
    // A running application as the workspace reports it.
    struct Application {
        std::int32_t pid = 0;
        std::optional<std::string> localizedName;
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> executablePath;
        // The short version string of its bundle, when it has one.
        std::optional<std::string> version;
        // The platform's activation-policy value (0 regular, 1 accessory,
        // 2 prohibited).
        std::int64_t activationPolicy = 0;
        bool hidden = false;
        bool active = false;
        bool terminated = false;
    };

    // Where the processes come from; live() reads the system, tests hand in
    // their own.
    struct Sources {
        BrowserSources windows;
        // The running applications in the workspace's order.
        std::function<std::vector<Application>()> applications;
        // The processes that hold a connection to this display (X clients
        // of the user, with or without a window), those of the given set
        // (listed already) may be left out; none when the function is
        // empty.
        std::function<std::vector<std::int32_t>(const std::unordered_set<std::int32_t>&)> displayClients;
        // The kernel's short name of a process.
        std::function<std::optional<std::string>(std::int32_t)> processName;
        // The executable of a process; none when unreadable (or when the
        // function is empty).
        std::function<std::optional<std::string>(std::int32_t)> executablePath;
        // The process exists (also when signalling it is not permitted).
        std::function<bool(std::int32_t)> isRunning;
        // The process start time in microseconds; none when unreadable (or
        // when the function is empty).
        std::function<std::optional<std::uint64_t>(std::int32_t)> startMicros;
        // This program's pid, never listed.
        std::int32_t ownPID = 0;

        static Sources live();
    };

    // A window of one process: the X server hands a freed client's window
    // ids to the next client, so a restarted program's window usually has
    // the id its predecessor's had.
    struct OwnedWindow {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::optional<std::uint64_t> start;
        auto operator<=>(const OwnedWindow&) const = default;
    };

    explicit ProcessBrowserModel(QObject* parent = nullptr);
    explicit ProcessBrowserModel(Sources sources, QObject* parent = nullptr);
    ~ProcessBrowserModel() override;

    // Published fields.
    const std::vector<ProcessRow>& rows() const { return rows_; }
    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    bool onlyWithWindows() const { return onlyWithWindows_; }
    void setOnlyWithWindows(bool only);
    const std::set<std::int32_t>& expanded() const { return expanded_; }
    void setExpanded(std::set<std::int32_t> expanded);
    std::optional<std::uint32_t> selectedWindow() const { return selectedWindow_; }
    void setSelectedWindow(std::optional<std::uint32_t> id);

    // Plain fields.
    const std::vector<DisplayInfo>& displays() const { return displays_; }
    const std::vector<WindowInfo>& snapshot() const { return snapshot_; }
    const std::map<OwnedWindow, QPointer<WindowDetailModel>>& cache() const { return cache_; }

    // Rebuilds the rows, the displays and the on-screen windows; drops the
    // detail models of windows no longer listed with the same owner.
    void refresh();
    // The rows that pass the windows switch and the search, in row order.
    std::vector<ProcessRow> shown() const;
    // Whether a row passes the search (trimmed of spaces and tabs): a whole
    // number matches the pid or a window id, and otherwise (or when it
    // matched neither) the name, bundle identifier or path contains it
    // ignoring case and diacritics, or a window title ignoring case.
    static bool matches(const ProcessRow& row, std::string_view query);
    // The window's model made first, kept while the window is listed with
    // the same owner process.
    WindowDetailModel* detail(const WindowRow& row);
    // The first window with that id, by row and then by window order.
    std::optional<WindowRow> window(std::uint32_t id) const;

  signals:
    void rowsChanged();
    void queryChanged();
    void onlyWithWindowsChanged();
    void expandedChanged();
    void selectedWindowChanged();

  private:
    Sources sources_;
    std::vector<ProcessRow> rows_;
    std::string query_;
    bool onlyWithWindows_ = false;
    std::set<std::int32_t> expanded_;
    std::optional<std::uint32_t> selectedWindow_;
    std::vector<DisplayInfo> displays_;
    std::vector<WindowInfo> snapshot_;
    std::map<OwnedWindow, QPointer<WindowDetailModel>> cache_;
    // The start time of each owner of the last refresh.
    std::unordered_map<std::int32_t, std::optional<std::uint64_t>> starts_;

    OwnedWindow ownedWindow(const WindowRow& row) const;
};

} // namespace paneprobe
