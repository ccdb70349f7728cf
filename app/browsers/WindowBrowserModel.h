#pragma once

#include "app/browsers/BrowserSnapshot.h"
#include "core/WindowRowBuilder.h"
#include "core/WindowSearch.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTimer;
class QWidget;

namespace paneprobe {

class WindowDetailModel;

// The state of the All Windows section: every reported window as a row, the
// rows shown through the filter, the desktop switch and the search, the
// selection shared by the table and the detail pane, one detail model per
// window, and the optional auto-refresh timer. Every published field emits
// its signal on each assignment, equal or not. Main thread only.
class WindowBrowserModel : public QObject {
    Q_OBJECT

  public:
    // The header of copied and exported rows.
    static const std::array<std::string_view, 13> columns;

    explicit WindowBrowserModel(QObject* parent = nullptr);
    explicit WindowBrowserModel(BrowserSources sources, QObject* parent = nullptr);
    ~WindowBrowserModel() override;

    // Published fields.
    const std::vector<WindowRow>& rows() const { return rows_; }
    WindowListFilter filter() const { return filter_; }
    // Re-filters.
    void setFilter(WindowListFilter filter);
    const std::string& query() const { return query_; }
    // Re-filters.
    void setQuery(std::string query);
    bool includeDesktop() const { return includeDesktop_; }
    // Re-filters.
    void setIncludeDesktop(bool include);
    bool grouped() const { return grouped_; }
    void setGrouped(bool grouped);
    bool autoRefresh() const { return autoRefresh_; }
    // Reschedules the timer.
    void setAutoRefresh(bool on);
    const std::set<std::uint32_t>& selection() const { return selection_; }
    void setSelection(std::set<std::uint32_t> selection);
    const std::vector<WindowRow>& shown() const { return shown_; }
    const std::optional<QDateTime>& lastRefresh() const { return lastRefresh_; }
    std::int64_t totalReported() const { return totalReported_; }

    // Plain fields.
    // The auto-refresh period in seconds; the next scheduling uses it.
    double interval() const { return interval_; }
    void setInterval(double seconds) { interval_ = seconds; }
    // The running auto-refresh timer, if any.
    QTimer* timer() const { return timer_; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }
    const std::vector<WindowInfo>& snapshot() const { return snapshot_; }
    const std::map<std::uint32_t, QPointer<WindowDetailModel>>& detailCache() const { return detailCache_; }

    // Reads the window list afresh and rebuilds the rows, the selection, the
    // detail cache and the shown rows.
    void refresh();
    // Recomputes the shown rows.
    void applyFilter();
    // Stops the timer, then starts a new one while auto-refresh is on.
    void scheduleAutoRefresh();
    // Stops the timer and forgets it (auto-refresh stays as it is).
    void invalidateTimer();

    // The cached model of the row's window while its record is unchanged (or
    // while an alert holds it), else a new one (not loaded yet) that
    // replaces it.
    WindowDetailModel* detail(const WindowRow& row);
    // The rows (of all rows, shown or not) whose id is selected, in row order.
    std::vector<WindowRow> selectedRows() const;

    // The thirteen export fields of one row, in header order.
    static std::vector<std::string> fields(const WindowRow& row);
    // The text with an apostrophe before it when it begins with "=", "+",
    // "-", "@", a tab or a carriage return, so that a spreadsheet shows it
    // as text instead of running it as a formula.
    static std::string spreadsheetText(std::string text);
    // The header and one line per row, fields joined by tabs, lines by
    // "\n", no line break at the end and nothing quoted; text fields are
    // made safe for a spreadsheet as spreadsheetText does.
    static std::string tsv(const std::vector<WindowRow>& rows);
    // The header and one line per row, every field quoted, one "\n" after
    // each line; non-empty titles become "[redacted title]" on request, and
    // text fields are made safe for a spreadsheet as in tsv.
    static std::string csv(const std::vector<WindowRow>& rows, bool redactTitles);
    // Asks for a file, then writes the rows there as CSV, titles, user names
    // and home folders redacted on request; a failed write shows the alert.
    // Returns once the panel is open. The rows are taken as they are now: a
    // refresh may come while the panel is open.
    static void exportRows(std::vector<WindowRow> rows, bool redact, QWidget* window);

  signals:
    void rowsChanged();
    void filterChanged();
    void queryChanged();
    void includeDesktopChanged();
    void groupedChanged();
    void autoRefreshChanged();
    void selectionChanged();
    void shownChanged();
    void lastRefreshChanged();
    void totalReportedChanged();

  private:
    void dropDetail(std::map<std::uint32_t, QPointer<WindowDetailModel>>::iterator entry);

    // Who owns a window: its pid and the owner's start time.
    using Owner = std::pair<std::int32_t, std::optional<std::uint64_t>>;

    BrowserSources sources_;

    std::vector<WindowRow> rows_;
    WindowListFilter filter_ = WindowListFilter::onScreen;
    std::string query_;
    bool includeDesktop_ = false;
    bool grouped_ = false;
    bool autoRefresh_ = false;
    std::set<std::uint32_t> selection_;
    std::vector<WindowRow> shown_;
    std::optional<QDateTime> lastRefresh_;
    std::int64_t totalReported_ = 0;

    double interval_ = 2.0;
    QTimer* timer_ = nullptr;
    std::vector<DisplayInfo> displays_;
    std::vector<WindowInfo> snapshot_;
    std::map<std::uint32_t, QPointer<WindowDetailModel>> detailCache_;
    // The owner of each window of the last refresh.
    std::map<std::uint32_t, Owner> owners_;
};

} // namespace paneprobe
