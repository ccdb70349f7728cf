/*
 * Shows the process browser: a toolbar with refresh and search, a switch and a count above a tree
 * of process items with window children, and a detail pane beside it. ProcessBrowserModel holds
 * the state. Widget signals write into it only when a value differs, and its signals drive
 * rebuild(), applyShown(), applyExpansion(), applySelection() and updatePane(). syncing_ is set
 * while the view edits the tree itself, so the tree signals this raises are not written back.
 * rebuild() updates items in place by process identity, so expansion, selection and scroll survive
 * a refresh.
 */
#include "app/browsers/ProcessBrowserView.h"

#include "app/browsers/ProcessLine.h"
#include "app/browsers/WindowLine.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/WindowDetailView.h"
#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Badge.h"
#include "app/ui/Brand.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/EditTarget.h"
#include "app/ui/Pasteboard.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextLabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace paneprobe {

namespace {

// Data roles on column 0: the pid on process items, the window id and position on window items.
// The window role's presence is what marks an item as a window line.
constexpr int kPIDRole = Qt::UserRole + 1;
constexpr int kWindowRole = Qt::UserRole + 2;
// Where a window stands in its process's list.
constexpr int kPositionRole = Qt::UserRole + 3;

// Only window lines can be selected: a click, a double click (which opens or
// closes the process) or a key that reaches a process line keeps the
// selected window. The Edit menu's Copy copies the selected window's line.
class ProcessTree : public QTreeWidget, public EditTarget {
  public:
    // `selectedLine`: the text of the selected window's line; none without one.
    ProcessTree(std::function<std::optional<QString>()> selectedLine, QWidget* parent)
        : QTreeWidget(parent), selectedLine_(std::move(selectedLine)) {}

    // Handles only Copy, and enables it only while the selected window still resolves to a row.
    bool handlesEdit(EditCommand command) const override { return command == EditCommand::copy; }
    bool canEdit(EditCommand) const override { return selectedLine_().has_value(); }
    void runEdit(EditCommand) override {
        if (const auto line = selectedLine_())
            Pasteboard::copy(line->toStdString());
    }

  protected:
    // Refusing to change the selection on items that cannot be selected keeps the current window
    // selected when a process line is clicked or reached by keyboard.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        return QTreeWidget::selectionCommand(index, event);
    }

  private:
    std::function<std::optional<QString>()> selectedLine_;
};

} // namespace

ProcessBrowserView::ProcessBrowserView(AppModel& app, QWidget* parent)
    : ProcessBrowserView(app, ProcessBrowserModel::Sources::live(), parent) {}

// focusPID_ starts from the current focus, so a later focus signal carrying the same value is
// ignored.
ProcessBrowserView::ProcessBrowserView(AppModel& app, ProcessBrowserModel::Sources sources, QWidget* parent)
    : QWidget(parent), app_(app), model_(std::make_unique<ProcessBrowserModel>(std::move(sources))),
      beep_(&QApplication::beep), focusPID_(app.processFocusPID()) {
    buildToolbar();
    // makeFrame puts the toolbar and the list into split_, which later receives the detail pane or
    // the placeholder.
    split_ = BrowserChrome::makeFrame(this, toolbar_, buildList(), listMinimumWidth);

    // rebuild() runs once the list and the bindings exist. It builds from the model's rows, which
    // stay empty until a refresh.
    bindModel();
    // Every new app-wide refresh token refreshes this model.
    BrowserChrome::onNewRefreshToken(app_, this, [this] { model_->refresh(); });
    // Only a new value counts; the model notifies every assignment.
    connect(&app_, &AppModel::processFocusPIDChanged, this, [this] {
        if (app_.processFocusPID() == focusPID_)
            return;
        focusPID_ = app_.processFocusPID();
        // updateFocus() redraws the lines whose highlight changed. reveal() then refreshes, opens
        // and scrolls to the new process, and beeps if it is absent.
        updateFocus();
        reveal(focusPID_);
    });
    rebuild();
}

ProcessBrowserView::~ProcessBrowserView() {
    // The pane observes a model of the cache; it goes first.
    delete split_;
}

void ProcessBrowserView::buildToolbar() {
    const BrowserChrome::Toolbar toolbar =
        BrowserChrome::makeToolbar(Wording::text(Wording::table().processSearchPrompt), this);
    toolbar_ = toolbar.bar;
    refresh_ = toolbar.refresh;
    search_ = toolbar.search;
    // The toolbar button refreshes only this model.
    connect(refresh_, &QAction::triggered, this, [this] { model_->refresh(); });
}

QWidget* ProcessBrowserView::buildList() {
    auto* pane = new QWidget(this);
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(pane);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    onlyWithWindows_ = new QCheckBox(QStringLiteral("Only processes with windows"), header);
    row->addWidget(onlyWithWindows_);
    row->addStretch(1);
    count_ = new TextLabel(QString(), TextStyle::body, TextTone::secondary, header);
    count_->setObjectName(QStringLiteral("count"));
    row->addWidget(count_);
    stack->addWidget(header);
    stack->addWidget(makeDivider(pane));

    // The Copy text is worked out when asked, from the model's selected window, so it is absent
    // once that id no longer resolves to a row.
    list_ = new ProcessTree(
        [this]() -> std::optional<QString> {
            const auto id = model_->selectedWindow();
            const auto row = id ? model_->window(*id) : std::nullopt;
            return row ? std::optional(WindowLine::text(*row)) : std::nullopt;
        },
        pane);
    list_->setObjectName(QStringLiteral("processList"));
    list_->setHeaderHidden(true);
    list_->setColumnCount(1);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setIndentation(16);
    list_->header()->setStretchLastSection(true);
    list_->setPalette(BrowserChrome::lightSelection(list_->palette()));
    stack->addWidget(list_, 1);

    // Window lines are filled on every expansion, including those the view makes while syncing,
    // because lines exist only for open processes. The model is written only for a user expansion
    // of a pid not already in the set.
    connect(list_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        fillWindows(item);
        if (syncing_)
            return;
        auto expanded = model_->expanded();
        if (expanded.insert(item->data(0, kPIDRole).toInt()).second)
            model_->setExpanded(std::move(expanded));
    });
    // Collapsing keeps the window lines; only the model's set changes.
    connect(list_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (syncing_)
            return;
        auto expanded = model_->expanded();
        if (expanded.erase(item->data(0, kPIDRole).toInt()) > 0)
            model_->setExpanded(std::move(expanded));
    });
    // A selected process item, or no selection, maps to no window; the model is written only when
    // the id differs, which avoids a signal loop.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (syncing_)
            return;
        const auto items = list_->selectedItems();
        std::optional<std::uint32_t> id;
        if (!items.isEmpty() && items.front()->data(0, kWindowRole).isValid())
            id = items.front()->data(0, kWindowRole).toUInt();
        if (id != model_->selectedWindow())
            model_->setSelectedWindow(id);
    });
    return pane;
}

void ProcessBrowserView::bindModel() {
    ProcessBrowserModel* model = model_.get();
    connect(onlyWithWindows_, &QCheckBox::toggled, this, [model](bool on) {
        if (on != model->onlyWithWindows())
            model->setOnlyWithWindows(on);
    });
    // Writing the box back raises toggled only on a real change, and the check above then finds
    // the model already equal.
    connect(model, &ProcessBrowserModel::onlyWithWindowsChanged, this, [this, model] {
        onlyWithWindows_->setChecked(model->onlyWithWindows());
        applyShown();
    });
    connect(search_, &QLineEdit::textChanged, this, [model](const QString& text) {
        if (text.toStdString() != model->query())
            model->setQuery(text.toStdString());
    });
    // Setting the field from the model raises textChanged, which the equality check above ignores.
    // A non-empty query also opens the first matching processes.
    connect(model, &ProcessBrowserModel::queryChanged, this, [this, model] {
        const QString text = QString::fromStdString(model->query());
        if (search_->text() != text)
            search_->setText(text);
        applyShown();
        if (!model->query().empty())
            expandSearchMatches();
    });
    connect(model, &ProcessBrowserModel::rowsChanged, this, &ProcessBrowserView::rebuild);
    connect(model, &ProcessBrowserModel::expandedChanged, this, &ProcessBrowserView::applyExpansion);
    // A new selection moves the tree's highlight and swaps the detail pane.
    connect(model, &ProcessBrowserModel::selectedWindowChanged, this, [this] {
        applySelection();
        updatePane();
    });
}

WindowDetailView* ProcessBrowserView::detailPane() const {
    return pane_;
}

QLabel* ProcessBrowserView::countLabel() const {
    return count_;
}

// The count is used unchanged, for example 3 gives "3 processes".
QString ProcessBrowserView::countText(std::size_t count) {
    return QStringLiteral("%1 processes").arg(count);
}

// Linear scan of the top-level items; returns the first with the pid, or null.
QTreeWidgetItem* ProcessBrowserView::item(std::int32_t pid) const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->data(0, kPIDRole).toInt() == pid)
            return list_->topLevelItem(i);
    }
    return nullptr;
}

ProcessLine* ProcessBrowserView::line(std::int32_t pid) const {
    QTreeWidgetItem* process = item(pid);
    return process ? qobject_cast<ProcessLine*>(list_->itemWidget(process, 0)) : nullptr;
}

// Icons are cached by pid and start time, so a new process that reuses a pid gets its own icon.
// rebuild() drops the entries of processes that left.
QIcon ProcessBrowserView::icon(const ProcessRow& row) {
    auto found = icons_.find({row.pid, row.start});
    if (found == icons_.end())
        found = icons_.emplace(std::pair(row.pid, row.start), appIcon(row.pid, row.executablePath)).first;
    return found->second;
}

WindowLine* ProcessBrowserView::windowLine(std::uint32_t id) const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* process = list_->topLevelItem(i);
        for (int k = 0; k < process->childCount(); ++k) {
            QTreeWidgetItem* child = process->child(k);
            if (child->data(0, kWindowRole).isValid() && child->data(0, kWindowRole).toUInt() == id)
                return qobject_cast<WindowLine*>(list_->itemWidget(child, 0));
        }
    }
    return nullptr;
}

namespace {

// What makes a row the same process across refreshes.
std::pair<std::int32_t, std::optional<std::uint64_t>> identity(const ProcessRow& row) {
    // A pid alone is not enough, because a reused pid belongs to a process with another start
    // time.
    return {row.pid, row.start};
}

// The fields a process line shows.
bool sameLine(const ProcessRow& a, const ProcessRow& b) {
    // Of the windows only their count reaches the process line; window contents are handled by
    // fillChildren.
    return a.pid == b.pid && a.name == b.name && a.bundleIdentifier == b.bundleIdentifier &&
           a.executablePath == b.executablePath && a.version == b.version && a.kind == b.kind &&
           a.state == b.state && a.windows.size() == b.windows.size();
}

} // namespace

void ProcessBrowserView::rebuild() {
    // A refresh that changed no row leaves the lines, and what a user has
    // open among them, as they are.
    const auto& rows = model_->rows();
    // built_ holds the rows the items were last made from. Equal rows only update the pane, which
    // may still need a new detail model.
    if (built_ && *built_ == rows) {
        updatePane();
        return;
    }
    std::vector<ProcessRow> previous = built_ ? std::move(*built_) : std::vector<ProcessRow>();
    built_ = rows;
    // The scroll offset is saved before any item changes and restored after layout.
    const int scroll = list_->verticalScrollBar()->value();
    // While set, expand, collapse and selection signals raised by item edits do not reach the
    // model.
    syncing_ = true;
    // Rows keep their items while their process stays: items of processes
    // that left go, the others are updated where they differ, new ones are
    // inserted where they sort, so selection, expansion and scroll stay.
    std::set<std::pair<std::int32_t, std::optional<std::uint64_t>>> wanted;
    for (const ProcessRow& row : rows)
        wanted.insert(identity(row));
    // Walks backwards, so removing index i leaves the earlier tree items and the entries of
    // previous aligned.
    for (int i = static_cast<int>(previous.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(identity(previous[i]))) {
            delete list_->takeTopLevelItem(i);
            previous.erase(previous.begin() + i);
        }
    }
    // The icons of processes that have left the list go with them.
    std::erase_if(icons_, [&wanted](const auto& entry) { return !wanted.contains(entry.first); });
    // After step i, top-level item i and previous[i] both describe rows[i].
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProcessRow& row = rows[i];
        QTreeWidgetItem* process = nullptr;
        // Same process at the same place: the item is kept, its line is redrawn only if shown
        // fields changed, and the children are updated against the old row.
        if (i < previous.size() && identity(previous[i]) == identity(row)) {
            process = list_->topLevelItem(static_cast<int>(i));
            if (previous[i] == row)
                continue;
            if (!sameLine(previous[i], row))
                setLine(process, row);
            fillChildren(process, row, &previous[i]);
            previous[i] = row;
            continue;
        }
        // Moved (its name changed) or new: a removed item loses its line
        // widgets, so a moved one is made again.
        const auto moved = std::find_if(
            previous.begin() + static_cast<std::ptrdiff_t>(std::min(i, previous.size())), previous.end(),
            [&row](const ProcessRow& old) { return identity(old) == identity(row); });
        if (moved != previous.end()) {
            delete list_->takeTopLevelItem(static_cast<int>(moved - previous.begin()));
            previous.erase(moved);
        }
        process = new QTreeWidgetItem();
        process->setData(0, kPIDRole, row.pid);
        // Only windows can be selected.
        process->setFlags(Qt::ItemIsEnabled);
        list_->insertTopLevelItem(static_cast<int>(i), process);
        setLine(process, row);
        fillChildren(process, row, nullptr);
        // previous follows the insertion, so indexes stay aligned with the tree.
        previous.insert(previous.begin() + static_cast<std::ptrdiff_t>(std::min(i, previous.size())), row);
    }
    syncing_ = false;
    // New items start shown, collapsed and unselected, so the filter, expansion and selection are
    // reapplied once the items settle.
    applyShown();
    applyExpansion();
    applySelection();
    // Layout is forced before restoring the scroll, so the scroll range includes the new items.
    list_->doItemsLayout();
    list_->verticalScrollBar()->setValue(scroll);
    updatePane();
}

// Each call makes a new ProcessLine that replaces the old widget; the focus highlight is taken
// from the app's current focus pid.
void ProcessBrowserView::setLine(QTreeWidgetItem* process, const ProcessRow& row) {
    auto* line = new ProcessLine(row, app_.processFocusPID() == row.pid, icon(row));
    process->setSizeHint(0, QSize(0, line->sizeHint().height()));
    list_->setItemWidget(process, 0, line);
}

void ProcessBrowserView::fillChildren(QTreeWidgetItem* process, const ProcessRow& row,
                                      const ProcessRow* old) {
    // hadNote means the old row had no windows, so its only child is the "No windows reported"
    // note.
    const bool hadNote = old && old->windows.empty();
    if (row.windows.empty()) {
        if (hadNote)
            return;
        qDeleteAll(process->takeChildren());
        auto* none = new QTreeWidgetItem(process);
        none->setFlags(Qt::ItemIsEnabled);
        auto* text =
            new TextLabel(QStringLiteral("No windows reported"), TextStyle::callout, TextTone::secondary);
        text->setObjectName(QStringLiteral("noWindows"));
        none->setSizeHint(0, QSize(0, text->sizeHint().height() + 6));
        list_->setItemWidget(none, 0, text);
        return;
    }
    // A note child is removed, and a new item has no children yet, so window items are built from
    // nothing.
    if (hadNote || !old)
        qDeleteAll(process->takeChildren());
    // Window lines are made when the process first opens.
    if (windowLineHeight_ == 0)
        windowLineHeight_ = WindowLine(row.windows.front()).sizeHint().height();
    // Counted before trimming. Reuse happens only when the old row had windows: in the other cases
    // the children were cleared above and existing is zero, so old is never null in the reuse
    // branch.
    const int existing = process->childCount();
    while (process->childCount() > static_cast<int>(row.windows.size()))
        delete process->takeChild(process->childCount() - 1);
    for (std::size_t k = 0; k < row.windows.size(); ++k) {
        QTreeWidgetItem* window = nullptr;
        if (static_cast<int>(k) < existing && k < row.windows.size() && process->child(static_cast<int>(k))) {
            window = process->child(static_cast<int>(k));
            // A changed window gets a new line once its process is open.
            if (old->windows[k] != row.windows[k] && list_->itemWidget(window, 0)) {
                list_->removeItemWidget(window, 0);
                if (process->isExpanded())
                    list_->setItemWidget(window, 0, new WindowLine(row.windows[k]));
            }
        } else {
            window = new QTreeWidgetItem(process);
            window->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
            window->setSizeHint(0, QSize(0, windowLineHeight_));
            if (process->isExpanded())
                list_->setItemWidget(window, 0, new WindowLine(row.windows[k]));
        }
        // The id and position are set on every pass, since the window at a position can change.
        window->setData(0, kWindowRole, row.windows[k].id());
        window->setData(0, kPositionRole, static_cast<qulonglong>(k));
    }
}

// Makes the missing window lines of an opened process from the model's current row, found by pid.
// Children without a position, such as the note, are skipped.
void ProcessBrowserView::fillWindows(QTreeWidgetItem* process) {
    const std::int32_t pid = process->data(0, kPIDRole).toInt();
    const auto& rows = model_->rows();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [pid](const ProcessRow& r) { return r.pid == pid; });
    if (row == rows.end())
        return;
    for (int k = 0; k < process->childCount(); ++k) {
        QTreeWidgetItem* child = process->child(k);
        if (!child->data(0, kPositionRole).isValid() || list_->itemWidget(child, 0))
            continue;
        const auto position = child->data(0, kPositionRole).toULongLong();
        // Guards against a position beyond the current row's windows.
        if (position < row->windows.size())
            list_->setItemWidget(child, 0, new WindowLine(row->windows[position]));
    }
}

// Visibility follows the model's filter by pid, and the count is the number of rows that pass it.
void ProcessBrowserView::applyShown() {
    std::set<std::int32_t> shown;
    for (const ProcessRow& row : model_->shown())
        shown.insert(row.pid);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* process = list_->topLevelItem(i);
        process->setHidden(!shown.contains(process->data(0, kPIDRole).toInt()));
    }
    count_->setText(countText(shown.size()));
}

// syncing_ keeps these changes from writing back to the model, though itemExpanded still fills the
// window lines.
void ProcessBrowserView::applyExpansion() {
    syncing_ = true;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* process = list_->topLevelItem(i);
        const bool open = model_->expanded().contains(process->data(0, kPIDRole).toInt());
        if (process->isExpanded() != open)
            process->setExpanded(open);
    }
    syncing_ = false;
}

// Finds the first window item with the selected id and makes it the only selected item. With no
// selection or no match, everything is deselected.
void ProcessBrowserView::applySelection() {
    syncing_ = true;
    const auto selected = model_->selectedWindow();
    QTreeWidgetItem* target = nullptr;
    for (int i = 0; i < list_->topLevelItemCount() && selected && !target; ++i) {
        QTreeWidgetItem* process = list_->topLevelItem(i);
        for (int k = 0; k < process->childCount(); ++k) {
            QTreeWidgetItem* child = process->child(k);
            if (child->data(0, kWindowRole).isValid() && child->data(0, kWindowRole).toUInt() == *selected) {
                target = child;
                break;
            }
        }
    }
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        if (item != target)
            item->setSelected(false);
    }
    if (target && !target->isSelected())
        target->setSelected(true);
    syncing_ = false;
}

void ProcessBrowserView::updateFocus() {
    const auto focus = app_.processFocusPID();
    // The items stand in the order of the rows they were last updated from.
    for (int i = 0; built_ && i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* process = list_->topLevelItem(i);
        auto* current = qobject_cast<ProcessLine*>(list_->itemWidget(process, 0));
        // Only lines whose highlight no longer matches the focus are replaced, using the built row
        // at the same index.
        if (current && current->focused() != (focus == current->row().pid))
            setLine(process, (*built_)[static_cast<std::size_t>(i)]);
    }
}

// Opens up to searchExpansionLimit of the first shown processes, counting those without windows
// but not opening them; open processes stay open. setExpanded is called even when nothing was
// added, so expandedChanged fires anyway.
void ProcessBrowserView::expandSearchMatches() {
    auto expanded = model_->expanded();
    const auto shown = model_->shown();
    const std::size_t count = std::min(shown.size(), searchExpansionLimit);
    for (std::size_t i = 0; i < count; ++i) {
        if (!shown[i].windows.empty())
            expanded.insert(shown[i].pid);
    }
    model_->setExpanded(std::move(expanded));
}

void ProcessBrowserView::updatePane() {
    const auto id = model_->selectedWindow();
    const auto row = id ? model_->window(*id) : std::nullopt;
    // The window's model follows its owner: a window id that another
    // process now holds gets a pane of its own.
    WindowDetailModel* detail = row ? model_->detail(*row) : nullptr;
    // Returns early when the pane already shows this model, or when there is no window and the
    // placeholder is already up.
    if (row ? (pane_ && pane_->model() == detail) : (placeholder_ && !pane_))
        return;
    // Both old widgets are retired before one new widget is made, so afterwards exactly one of
    // pane_ and placeholder_ is set.
    BrowserChrome::retirePane(pane_);
    BrowserChrome::retirePane(placeholder_);
    pane_ = nullptr;
    placeholder_ = nullptr;
    QWidget* shown = nullptr;
    if (row) {
        pane_ = new WindowDetailView(detail, &app_, split_);
        shown = pane_;
    } else {
        placeholder_ = BrowserChrome::makePlaceholder(
            QStringLiteral("app.badge"),
            QStringLiteral("Expand an application and select one of its windows"), split_);
        shown = placeholder_;
    }
    BrowserChrome::showPane(split_, shown, paneMinimumWidth, listMinimumWidth, paneIdealWidth);
}

void ProcessBrowserView::reveal(std::optional<std::int32_t> pid) {
    if (!pid)
        return;
    // Refreshing, clearing the search and opening the pid each emit model signals that rebuild,
    // filter and expand the tree before the item is looked up below.
    model_->refresh();
    model_->setQuery("");
    auto expanded = model_->expanded();
    expanded.insert(*pid);
    model_->setExpanded(std::move(expanded));
    if (QTreeWidgetItem* process = item(*pid)) {
        list_->doItemsLayout();
        list_->scrollToItem(process, QAbstractItemView::PositionAtCenter);
    }
    const auto& rows = model_->rows();
    // Beeps when the pid has no row after the refresh, provided a beep function is set.
    if (std::none_of(rows.begin(), rows.end(), [&](const ProcessRow& row) { return row.pid == *pid; }) &&
        beep_)
        beep_();
}

void ProcessBrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and do not refresh. Only a show from the application refreshes and reveals the focused
    // process.
    if (event->spontaneous())
        return;
    model_->refresh();
    reveal(app_.processFocusPID());
}

} // namespace paneprobe
