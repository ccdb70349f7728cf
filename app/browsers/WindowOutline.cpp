/*
 * Shows the browser model's shown rows in a tree view, flat or grouped by process, through a
 * WindowOutlineModel it owns. It keeps the table's selection and the model's selection in step
 * both ways, with syncingSelection_ blocking the echo. The sort is held locally in sort_ and
 * applied on each reload. Column order, widths and hidden flags are saved as JSON to the given
 * user defaults 300 ms after a resize, move or toggle, and are restored once at construction. The
 * header's context menu shows and hides columns, but neither the menu nor a saved layout can hide
 * the app column.
 */
#include "app/browsers/WindowOutline.h"

#include "app/browsers/WindowBrowserModel.h"
#include "app/ui/MenuItems.h"
#include "app/ui/Pasteboard.h"
#include "core/UserDefaults.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>

#include <set>

namespace paneprobe {

namespace {

// Every row of the table is the same height.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Forces the fixed row height while keeping the style's width, in line with
    // setUniformRowHeights.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(WindowOutline::rowHeight);
        return size;
    }
};

// Maps a stored column identifier to its index, or to -1 when no column spec has it, so unknown
// entries in a saved layout are skipped.
int columnOf(const QString& identifier) {
    for (std::size_t i = 0; i < WindowOutlineModel::columnSpecs.size(); ++i) {
        if (identifier == QLatin1String(WindowOutlineModel::columnSpecs[i].identifier))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

WindowOutline::WindowOutline(WindowBrowserModel* model, std::shared_ptr<UserDefaults> columnDefaults,
                             QWidget* parent)
    : QTreeView(parent), model_(model), outline_(new WindowOutlineModel(this)),
      columnDefaults_(std::move(columnDefaults)) {
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setIndentation(12);
    setIconSize(QSize(16, 16));
    setItemDelegate(new RowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(outline_);
    // The disclosure triangles stay with the "app" column wherever it moves.
    setTreePosition(WindowOutlineModel::app);

    QHeaderView* columns = header();
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(true);
    columns->setSectionsClickable(true);
    columns->setMinimumSectionSize(40);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // Default widths come from the column specs; restoreColumns may override them below.
    for (std::size_t i = 0; i < WindowOutlineModel::columnSpecs.size(); ++i)
        columns->resizeSection(static_cast<int>(i), WindowOutlineModel::columnSpecs[i].width);
    // No sort until a header is clicked: rows stand in the model's order.
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    // A section outside the columns, such as -1, clears the sort. Otherwise the sort takes that
    // column's identifier and direction, and reload rebuilds the rows with it.
    connect(columns, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        if (section < 0 || section >= outline_->columnCount()) {
            sort_.reset();
        } else {
            sort_ = WindowOutlineModel::SortDescriptor{
                WindowOutlineModel::columnSpecs[static_cast<std::size_t>(section)].identifier,
                order == Qt::AscendingOrder};
        }
        reload();
    });

    headerMenu_ = new QMenu(QStringLiteral("Columns"), this);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is rebuilt at each popup so its checks follow the current order and visibility.
    connect(columns, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { headerMenu()->popup(header()->mapToGlobal(at)); });

    // Restoring runs before the resize and move signals are connected, and under restoring_, so
    // the restored layout is not written straight back.
    restoreColumns();
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(300);
    connect(&saveTimer_, &QTimer::timeout, this, &WindowOutline::saveColumns);
    connect(columns, &QHeaderView::sectionResized, this, &WindowOutline::scheduleSave);
    connect(columns, &QHeaderView::sectionMoved, this, &WindowOutline::scheduleSave);

    // Selections the user makes reach the model through selectionFromView.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WindowOutline::selectionFromView);
    if (model_) {
        connect(model_, &WindowBrowserModel::shownChanged, this, &WindowOutline::reload);
        connect(model_, &WindowBrowserModel::groupedChanged, this, &WindowOutline::reload);
        // The shown rows stay as they are: only the selection is pushed in.
        connect(model_, &WindowBrowserModel::selectionChanged, this, &WindowOutline::syncSelectionToView);
    }
    // The first load fills the table from whatever the model already shows.
    reload();
}

// A save still pending when the table is destroyed is written at once instead of being lost.
WindowOutline::~WindowOutline() {
    if (saveTimer_.isActive())
        saveColumns();
}

bool WindowOutline::handlesEdit(EditCommand command) const {
    return command == EditCommand::copy || command == EditCommand::selectAll;
}

// Copy needs a selection and select all needs at least one shown row; both need a model.
bool WindowOutline::canEdit(EditCommand command) const {
    if (command == EditCommand::copy)
        return model_ && !model_->selection().empty();
    return model_ && !model_->shown().empty();
}

void WindowOutline::runEdit(EditCommand command) {
    if (command == EditCommand::copy)
        Pasteboard::copy(WindowBrowserModel::tsv(model_->selectedRows()));
    else if (command == EditCommand::selectAll)
        selectAll();
}

void WindowOutline::reload() {
    if (!model_)
        return;
    // Groups are matched by pid; the collapsed ones stay collapsed.
    const bool wasGrouped = outline_->grouped();
    // Indexes taken before the load are not valid after it, so the expanded groups are recorded by
    // pid.
    std::set<std::int32_t> expanded;
    if (wasGrouped) {
        for (int row = 0; row < outline_->rowCount(); ++row) {
            const QModelIndex group = outline_->index(row, 0);
            if (isExpanded(group))
                expanded.insert(*outline_->groupPID(group));
        }
    }
    // Rows that leave the table take their selection with them; the model
    // keeps it until a refresh prunes it.
    syncingSelection_ = true;
    // load reports whether the contents changed, and expansion is reapplied only then, so an
    // unchanged reload keeps the user's expand state as it is.
    const bool changed = outline_->load(model_->shown(), model_->grouped(), sort_);
    // The disclosure triangles are shown only while grouped.
    setRootIsDecorated(outline_->grouped());
    if (changed && outline_->grouped()) {
        // When every group was collapsed (or grouping just began), all open.
        for (int row = 0; row < outline_->rowCount(); ++row) {
            const QModelIndex group = outline_->index(row, 0);
            setExpanded(group, expanded.empty() || expanded.contains(*outline_->groupPID(group)));
        }
    }
    syncingSelection_ = false;
    // With the flag cleared, the model's selection is pushed back into the rebuilt rows.
    syncSelectionToView();
}

// Selects exactly those model ids that have a displayed row, comparing by column-0 index first so
// an unchanged selection causes no reselect. For example, ids {5, 9} with 9 inside a collapsed
// group select only the row of 5.
void WindowOutline::syncSelectionToView() {
    if (!model_)
        return;
    QSet<QModelIndex> target;
    for (std::uint32_t id : model_->selection()) {
        const QModelIndex item = outline_->indexOfWindow(id);
        // Windows inside collapsed groups are not displayed.
        if (item.isValid() && (!item.parent().isValid() || isExpanded(item.parent())))
            target.insert(item);
    }
    QSet<QModelIndex> current;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        current.insert(index.siblingAtColumn(0));
    if (target == current)
        return;
    // Each row is selected from its first column to its last, so the whole row is highlighted.
    QItemSelection selection;
    const int last = outline_->columnCount() - 1;
    for (const QModelIndex& item : target)
        selection.select(item, item.siblingAtColumn(last));
    // The flag keeps selectionFromView from writing this narrower selection back, so the model
    // keeps ids whose rows are hidden.
    syncingSelection_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

// Reads column 0 only because every column of a row is selected. windowIDs may give more than one
// id for a row, and the set drops repeats.
void WindowOutline::selectionFromView() {
    if (syncingSelection_ || !model_)
        return;
    std::set<std::uint32_t> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (index.column() != 0)
            continue;
        for (std::uint32_t id : outline_->windowIDs(index))
            ids.insert(id);
    }
    // Writes only a real difference, avoiding a needless selectionChanged round.
    if (ids != model_->selection())
        model_->setSelection(std::move(ids));
}

// The right edge of the farthest visible column among app, title and pid in the current order,
// plus both frame edges and a vertical scroll bar. For example, app at 0–200 and title at 200–500
// with pid hidden give 500 plus the frame and bar.
int WindowOutline::idealWidth() const {
    const QHeaderView* columns = header();
    int reach = 0;
    for (int column : {WindowOutlineModel::app, WindowOutlineModel::title, WindowOutlineModel::pid}) {
        if (!columns->isSectionHidden(column))
            reach = std::max(reach, columns->sectionPosition(column) + columns->sectionSize(column));
    }
    return reach + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

// Lists the columns in on-screen order; the app column's item is disabled.
QMenu* WindowOutline::headerMenu() {
    headerMenu_->clear();
    QHeaderView* columns = header();
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int column = columns->logicalIndex(visual);
        QAction* action = headerMenu_->addAction(
            QString::fromUtf8(WindowOutlineModel::columnSpecs[static_cast<std::size_t>(column)].title));
        action->setCheckable(true);
        action->setChecked(!columns->isSectionHidden(column));
        action->setEnabled(column != WindowOutlineModel::app);
        action->setData(column);
        MenuItems::onChosen(action, this, [this, column] { toggleColumn(column); });
    }
    return headerMenu_;
}

// Out-of-range columns and the app column are ignored.
void WindowOutline::toggleColumn(int column) {
    if (column < 0 || column >= outline_->columnCount() || column == WindowOutlineModel::app)
        return;
    header()->setSectionHidden(column, !header()->isSectionHidden(column));
    scheduleSave();
}

// Restarting the single-shot timer on each change merges a drag's many resizes into one save 300
// ms after the last.
void WindowOutline::scheduleSave() {
    if (!restoring_ && columnDefaults_)
        saveTimer_.start();
}

// The layout is kept as a list of the columns in their order, each with its
// identifier, width and whether it is hidden.
void WindowOutline::saveColumns() {
    // Stopping the timer first means a direct call, as from the destructor, is not followed by a
    // second save.
    saveTimer_.stop();
    if (!columnDefaults_)
        return;
    QHeaderView* columns = header();
    QJsonArray list;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int column = columns->logicalIndex(visual);
        QJsonObject entry;
        entry.insert(
            QStringLiteral("identifier"),
            QLatin1String(WindowOutlineModel::columnSpecs[static_cast<std::size_t>(column)].identifier));
        entry.insert(QStringLiteral("width"), columns->sectionSize(column));
        entry.insert(QStringLiteral("hidden"), columns->isSectionHidden(column));
        list.append(entry);
    }
    columnDefaults_->setString(autosaveName,
                               QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
}

// Moves each known column to the next visual slot in stored order, so columns missing from the
// list end up after the stored ones. Unknown or repeated identifiers are skipped. A width of zero
// or less keeps the default, and a smaller positive width is raised to the minimum section size.
// The app column is never hidden.
void WindowOutline::restoreColumns() {
    if (!columnDefaults_)
        return;
    // No stored layout, or stored text that is not a JSON array, leaves the defaults in place.
    const auto stored = columnDefaults_->string(autosaveName);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*stored));
    if (!document.isArray())
        return;
    restoring_ = true;
    QHeaderView* columns = header();
    int visual = 0;
    std::set<int> seen;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        const int column = columnOf(entry.value(QStringLiteral("identifier")).toString());
        if (column < 0 || !seen.insert(column).second)
            continue;
        // The visual index is read afresh each time because earlier moves shift the positions.
        columns->moveSection(columns->visualIndex(column), visual++);
        const int width = entry.value(QStringLiteral("width")).toInt(0);
        if (width > 0)
            columns->resizeSection(column, std::max(width, columns->minimumSectionSize()));
        columns->setSectionHidden(column, column != WindowOutlineModel::app &&
                                              entry.value(QStringLiteral("hidden")).toBool());
    }
    restoring_ = false;
}

} // namespace paneprobe
