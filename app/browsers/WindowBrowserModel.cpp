/*
 * Holds the window browser's list: refresh reads displays, a snapshot and rows from its sources,
 * drops selected ids and cached detail models whose id now belongs to another owner, then re-runs
 * the search into the shown rows. Setters store a value and emit its signal; those for filter,
 * query and desktop inclusion also refilter. An optional timer calls refresh on an interval.
 * Static helpers turn rows into field lists and TSV or CSV text, and exportRows writes CSV to a
 * file the user picks.
 */
#include "app/browsers/WindowBrowserModel.h"

#include "app/detail/DetailDialogs.h"
#include "app/detail/WindowDetailModel.h"
#include "app/services/DetailBuilder.h"
#include "app/services/DiagnosticExportService.h"
#include "core/Redactor.h"
#include "core/WindowClassifier.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string_view>
#include <utility>

namespace paneprobe {

const std::array<std::string_view, 13> WindowBrowserModel::columns{
    "Application", "Window title", "PID",      "Window ID",        "Layer", "X", "Y", "Width", "Height",
    "Opacity",     "On screen",    "Category", "Bundle identifier"};

WindowBrowserModel::WindowBrowserModel(QObject* parent)
    : WindowBrowserModel(BrowserSources::live(), parent) {}

WindowBrowserModel::WindowBrowserModel(BrowserSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

WindowBrowserModel::~WindowBrowserModel() = default;

// Each filter setter refilters at once; setGrouped below does not.
void WindowBrowserModel::setFilter(WindowListFilter filter) {
    filter_ = filter;
    emit filterChanged();
    applyFilter();
}

void WindowBrowserModel::setQuery(std::string query) {
    query_ = std::move(query);
    emit queryChanged();
    applyFilter();
}

void WindowBrowserModel::setIncludeDesktop(bool include) {
    includeDesktop_ = include;
    emit includeDesktopChanged();
    applyFilter();
}

void WindowBrowserModel::setGrouped(bool grouped) {
    grouped_ = grouped;
    emit groupedChanged();
}

void WindowBrowserModel::setAutoRefresh(bool on) {
    autoRefresh_ = on;
    emit autoRefreshChanged();
    scheduleAutoRefresh();
}

void WindowBrowserModel::setSelection(std::set<std::uint32_t> selection) {
    selection_ = std::move(selection);
    emit selectionChanged();
}

void WindowBrowserModel::refresh() {
    BrowserSnapshot read = sources_.read();
    displays_ = std::move(read.displays);
    snapshot_ = std::move(read.snapshot);
    rows_ = std::move(read.rows);
    emit rowsChanged();
    totalReported_ = static_cast<std::int64_t>(rows_.size());
    emit totalReportedChanged();
    lastRefresh_ = QDateTime::currentDateTime();
    emit lastRefreshChanged();

    // A window id that a new owner took names another window: its selection
    // and detail go as if it had closed.
    std::map<std::uint32_t, Owner> owners;
    for (const WindowRow& row : rows_)
        owners.emplace(row.id(), Owner{row.window.ownerPID, row.ownerStartMicros});
    // An id stays when it is listed now and either was not listed before or has an equal owner; on
    // the first refresh owners_ is empty, so every listed id stays. A vanished id never stays.
    const auto same = [&](std::uint32_t id) {
        const auto now = owners.find(id);
        const auto before = owners_.find(id);
        return now != owners.end() && (before == owners_.end() || before->second == now->second);
    };
    std::set<std::uint32_t> kept;
    for (const std::uint32_t id : selection_) {
        if (same(id))
            kept.insert(id);
    }
    setSelection(std::move(kept));

    // next is taken before dropDetail erases the entry, since erasing invalidates that iterator.
    for (auto entry = detailCache_.begin(); entry != detailCache_.end();) {
        auto next = std::next(entry);
        if (!same(entry->first))
            dropDetail(entry);
        entry = next;
    }
    // owners_ is replaced only after both checks, which compare against the previous refresh.
    owners_ = std::move(owners);
    applyFilter();
}

void WindowBrowserModel::applyFilter() {
    shown_ = WindowSearch::filter(rows_, filter_, query_, includeDesktop_);
    emit shownChanged();
}

void WindowBrowserModel::scheduleAutoRefresh() {
    invalidateTimer();
    // invalidateTimer runs first, so turning auto refresh on twice never leaves two timers.
    if (!autoRefresh_)
        return;
    // A child of the model: it stops with the model.
    timer_ = new QTimer(this);
    // interval_ is taken as seconds: 2.5 gives a 2500 ms timer.
    timer_->setInterval(static_cast<int>(interval_ * 1000));
    connect(timer_, &QTimer::timeout, this, &WindowBrowserModel::refresh);
    timer_->start();
}

void WindowBrowserModel::invalidateTimer() {
    if (!timer_)
        return;
    timer_->stop();
    // It may be the sender of the refresh that got here.
    timer_->deleteLater();
    timer_ = nullptr;
}

WindowDetailModel* WindowBrowserModel::detail(const WindowRow& row) {
    const auto cached = detailCache_.find(row.id());
    // A model held by an open alert stays until the alert has closed.
    if (cached != detailCache_.end() && cached->second &&
        (cached->second->window() == row.window || cached->second->isHeld()))
        return cached->second;
    // A cached model whose window changed and that no alert holds is retired and replaced; an
    // entry whose model was deleted also ends up here.
    if (cached != detailCache_.end())
        dropDetail(cached);
    auto* model = new WindowDetailModel(row.window, snapshot_, {}, displays_, this);
    detailCache_[row.id()] = model;
    return model;
}

void WindowBrowserModel::dropDetail(std::map<std::uint32_t, QPointer<WindowDetailModel>>::iterator entry) {
    // A pane may still show it until it is handed the replacement.
    if (entry->second)
        entry->second->retire();
    detailCache_.erase(entry);
}

// Rows come back in rows_ order, not id order; selected ids missing from rows_ are skipped.
std::vector<WindowRow> WindowBrowserModel::selectedRows() const {
    std::vector<WindowRow> selected;
    for (const WindowRow& row : rows_) {
        if (selection_.contains(row.id()))
            selected.push_back(row);
    }
    return selected;
}

// One string per entry of columns, in the same order; the PID is empty for a window without an
// owner and opacity has two decimals, so 0.5 gives "0.50".
std::vector<std::string> WindowBrowserModel::fields(const WindowRow& row) {
    const WindowInfo& window = row.window;
    return {
        row.appName,
        window.displayTitle().value_or(""),
        window.hasOwnerPID() ? std::to_string(window.ownerPID) : std::string(),
        std::to_string(window.id),
        std::to_string(window.layer),
        DetailBuilder::fmt(window.bounds.minX()),
        DetailBuilder::fmt(window.bounds.minY()),
        DetailBuilder::fmt(window.bounds.width()),
        DetailBuilder::fmt(window.bounds.height()),
        QString::number(window.alpha, 'f', 2).toStdString(),
        window.isOnScreen ? "yes" : "no",
        std::string(label(row.category)),
        row.bundleIdentifier.value_or(""),
    };
}

namespace {

// The columns that hold text; the others are numbers, written as they are.
constexpr std::array<std::size_t, 5> kTextColumns{0, 1, 10, 11, 12};

// The header goes through line untouched; in each row only the text columns get spreadsheetText,
// so a negative X such as "-12" stays a number. Lines are joined by '\n' with none after the last.
template <class Line> std::string joinedLines(const std::vector<WindowRow>& rows, Line line) {
    std::vector<std::string> header(WindowBrowserModel::columns.begin(), WindowBrowserModel::columns.end());
    std::string text = line(header);
    for (const WindowRow& row : rows) {
        text += '\n';
        std::vector<std::string> fields = WindowBrowserModel::fields(row);
        for (std::size_t column : kTextColumns)
            fields[column] = WindowBrowserModel::spreadsheetText(std::move(fields[column]));
        text += line(fields);
    }
    return text;
}

// Every field is quoted and each quote doubled: a"b becomes "a""b".
std::string csvField(const std::string& field) {
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

// A leading =, +, -, @, tab or carriage return gets a "'" in front, so "=1+2" is written as
// "'=1+2" and a spreadsheet shows it as text.
std::string WindowBrowserModel::spreadsheetText(std::string text) {
    // What a spreadsheet would read as the start of a formula.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

std::string WindowBrowserModel::tsv(const std::vector<WindowRow>& rows) {
    // Fields are joined by tabs as they are.
    return joinedLines(rows, [](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += '\t';
            line += fields[i];
        }
        return line;
    });
}

std::string WindowBrowserModel::csv(const std::vector<WindowRow>& rows, bool redactTitles) {
    // header is true only for the lambda's first call, which joinedLines makes for the header
    // line.
    bool header = true;
    std::string text = joinedLines(rows, [&](std::vector<std::string> fields) {
        // The title is the second field; the header is never changed.
        if (redactTitles && !header && !fields[1].empty())
            fields[1] = std::string(Redactor::titlePlaceholder);
        header = false;
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += ',';
            line += csvField(fields[i]);
        }
        return line;
    });
    // joinedLines leaves no newline after the last line; the CSV gets one here.
    return text + '\n';
}

void WindowBrowserModel::exportRows(std::vector<WindowRow> rows, bool redact, QWidget* window) {
    // The rows are those shown when the panel opened; a refresh meanwhile
    // changes nothing of what is written.
    const QObject* context = window ? static_cast<QObject*>(window) : QCoreApplication::instance();
    DetailDialogs::current().chooseCSVFile(QStringLiteral("Paneprobe Windows.csv"), window, context,
                                           [rows = std::move(rows), redact](std::optional<std::string> path) {
                                               // No path means the file choice gave nothing, and
                                               // nothing is written.
                                               if (!path)
                                                   return;
                                               std::string text = csv(rows, redact);
                                               // With redact, titles are already replaced inside
                                               // csv; the whole text then also passes through the
                                               // user redactor.
                                               if (redact)
                                                   text =
                                                       DiagnosticExportService::userRedactor().redact(text);
                                               // A failed write is reported in an error dialog.
                                               if (auto error = DiagnosticExportService::write(text, *path))
                                                   DetailDialogs::current().exportDialogs().showError(*error);
                                           });
}

} // namespace paneprobe
