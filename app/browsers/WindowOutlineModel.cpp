/*
 * Turns the browser's window rows into a Qt tree model, flat or with one group row per owning pid,
 * sorted by a column descriptor. load sorts the rows and builds a signature of everything they
 * show; an unchanged signature with the same grouping does nothing and returns false. Otherwise
 * the tree is either rebuilt under a model reset, or patched in place by syncChildren through row
 * removals, a layout change, insertions and dataChanged runs, so persistent indexes follow their
 * nodes. Nodes own their children, every model index carries its node pointer, and windows_ maps
 * window ids to nodes after each load. Icons are cached per pid and dropped once that pid leaves
 * the rows.
 */
#include "app/browsers/WindowOutlineModel.h"

#include "app/services/Wording.h"

#include "app/browsers/LocalizedOrder.h"
#include "app/ui/AppIcon.h"
#include "app/ui/QtText.h"
#include "app/ui/TextStyle.h"
#include "core/WindowClassifier.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace paneprobe {

// headerData reads this array by section number, so an entry's place in it is its column's number.
const std::array<WindowOutlineModel::ColumnSpec, 10> WindowOutlineModel::columnSpecs{{
    {"app", "Application", 190, "Owning application (icon and name)"},
    {"title", "Window Title", 170, Wording::table().titleColumnHelp.c_str()},
    {"pid", "PID", 60, "Process ID"},
    {"wid", "Window ID", 80, Wording::table().windowIdColumnHelp.c_str()},
    {"layer", "Layer", 60, "Window layer (level)"},
    {"pos", "Position", 100, "Top-left corner, global coordinates"},
    {"size", "Size", 100, Wording::table().sizeColumnHelp.c_str()},
    {"alpha", "Opacity", 64, "Window alpha"},
    {"onscreen", "On Screen", 70, "Reported as on screen (may still be covered)"},
    {"kind", "Kind", 130, "Paneprobe category"},
}};

// Numeric columns get a monospaced font in data(); all of them except pos and size are also
// right-aligned.
bool WindowOutlineModel::isNumeric(int column) {
    return column == pid || column == wid || column == layer || column == pos || column == size ||
           column == alpha;
}

// One row of the table: a group of one process's windows, or a window.
struct WindowOutlineModel::Node {
    // Not owning; the owner is the parent's children vector. It stays null for the root.
    Node* parent = nullptr;
    // The row within the parent.
    int index = 0;
    // The root is marked a group too, so an invalid index resolves to a node that only holds
    // children.
    bool group = false;
    // Groups.
    std::int32_t pid = 0;
    std::string name;
    std::vector<std::unique_ptr<Node>> children;
    // Windows.
    WindowRow row;

    // Groups are keyed by pid and windows by id, so syncChildren can match nodes at either level
    // with one key type that holds both.
    std::int64_t key() const { return group ? pid : static_cast<std::int64_t>(row.id()); }

    // index stays 0 here; callers renumber once the node sits in its parent's vector.
    static std::unique_ptr<Node> item(const WindowRow& row, Node* parent) {
        auto node = std::make_unique<Node>();
        node->parent = parent;
        node->row = row;
        return node;
    }
};

// What a load is compared by: per window in the sorted order, every field
// its row shows (the icon comes from the pid and the executable) and who
// owns it: a reused window id with a new owner is a new row. Numbers
// compare by their bits, so every change of one counts (a NaN too).
struct WindowOutlineModel::SignatureEntry {
    std::uint32_t id = 0;
    // Bit patterns rather than double ==: 0.0 and -0.0 differ and count as a change, while a NaN
    // that stays NaN compares equal and forces no reload.
    std::array<std::uint64_t, 4> bounds{};
    bool onScreen = false;
    std::uint64_t alpha = 0;
    std::optional<std::string> title;
    std::int32_t pid = 0;
    // Compared together with pid, so a window id reused by a different owner does not pass as the
    // same row.
    std::optional<std::uint64_t> ownerStart;
    std::string appName;
    std::optional<std::string> executablePath;
    std::int64_t layer = 0;
    WindowCategory category = WindowCategory::regular;

    explicit SignatureEntry(const WindowRow& row)
        : id(row.id()), bounds{std::bit_cast<std::uint64_t>(row.window.bounds.origin.x),
                               std::bit_cast<std::uint64_t>(row.window.bounds.origin.y),
                               std::bit_cast<std::uint64_t>(row.window.bounds.size.width),
                               std::bit_cast<std::uint64_t>(row.window.bounds.size.height)},
          onScreen(row.window.isOnScreen), alpha(std::bit_cast<std::uint64_t>(row.window.alpha)),
          title(row.window.title), pid(row.window.ownerPID), ownerStart(row.ownerStartMicros),
          appName(row.appName), executablePath(row.executablePath), layer(row.window.layer),
          category(row.category) {}

    // Member-wise, so any one differing field makes the whole signature differ.
    bool operator==(const SignatureEntry&) const = default;
};

namespace {

// Each node knows its row within its parent.
template <class Children> void renumber(Children& children, std::size_t from) {
    // Callers pass the first position that moved; earlier entries keep their indexes.
    for (std::size_t i = from; i < children.size(); ++i)
        children[i]->index = static_cast<int>(i);
}

// The integer part of a coordinate, truncated toward zero ("-0.5" is "0").
QString truncated(double value) {
    // Infinities and NaN are printed as QString::number prints them, without truncation.
    if (!std::isfinite(value))
        return QString::number(value);
    // E.g. -0.5 truncates to -0.0, which equals 0 and is replaced by +0 so it prints "0"; 3.9
    // prints "3" and -3.9 prints "-3".
    double whole = std::trunc(value);
    if (whole == 0)
        whole = 0; // no "-0"
    return QString::number(whole, 'f', 0);
}

// insert().second is false on the first repeated id, and all_of stops there.
bool uniqueIDs(const std::vector<WindowRow>& rows) {
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(rows.size());
    return std::all_of(rows.begin(), rows.end(),
                       [&](const WindowRow& row) { return seen.insert(row.id()).second; });
}

// Windows grouped by owner pid, groups in the order their pids first appear.
struct Bucket {
    std::int32_t pid;
    std::vector<std::size_t> rows;
};

// Example: pids 7, 3, 7 in sorted order give {7: rows 0, 2} then {3: row 1}. Each bucket's rows
// keep the sorted order, so a group's place follows its first window.
std::vector<Bucket> buckets(const std::vector<WindowRow>& sorted) {
    std::vector<Bucket> result;
    std::unordered_map<std::int32_t, std::size_t> byPID;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::int32_t pid = sorted[i].window.ownerPID;
        auto [at, added] = byPID.try_emplace(pid, result.size());
        if (added)
            result.push_back({pid, {}});
        result[at->second].rows.push_back(i);
    }
    return result;
}

} // namespace

// The default icon provider is appIcon; setIconProvider can replace it.
WindowOutlineModel::WindowOutlineModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()), iconProvider_(&appIcon) {
    root_->group = true;
}

WindowOutlineModel::~WindowOutlineModel() = default;

// Cached icons came from the old provider, so they are dropped and fetched again on demand.
void WindowOutlineModel::setIconProvider(IconProvider provider) {
    iconProvider_ = std::move(provider);
    icons_.clear();
}

// With no descriptor, an empty key, or fewer than two rows, the rows come back in their given
// order. Otherwise positions are sorted and the rows then moved into that order.
std::vector<WindowRow> WindowOutlineModel::sort(std::vector<WindowRow> rows,
                                                const std::optional<SortDescriptor>& by) {
    if (!by || by->key.empty() || rows.size() < 2)
        return rows;
    const std::string& key = by->key;
    std::vector<std::size_t> order;
    // Text columns go through LocalizedOrder; a window without a title sorts as empty text.
    if (key == "app" || key == "title") {
        std::vector<std::string_view> texts;
        texts.reserve(rows.size());
        for (const WindowRow& row : rows) {
            if (key == "app")
                texts.emplace_back(row.appName);
            else
                texts.emplace_back(row.window.title ? std::string_view(*row.window.title)
                                                    : std::string_view());
        }
        order = LocalizedOrder().sortedPositions(texts, by->ascending);
    } else {
        // Descending swaps the arguments instead of negating the result, so stable_sort still
        // keeps ties in the model's order in both directions.
        std::function<bool(const WindowRow&, const WindowRow&)> less;
        if (key == "pid")
            less = [](const WindowRow& a, const WindowRow& b) {
                return a.window.ownerPID < b.window.ownerPID;
            };
        else if (key == "wid")
            less = [](const WindowRow& a, const WindowRow& b) { return a.window.id < b.window.id; };
        else if (key == "layer")
            less = [](const WindowRow& a, const WindowRow& b) { return a.window.layer < b.window.layer; };
        else if (key == "pos")
            less = [](const WindowRow& a, const WindowRow& b) {
                // By x first; only equal x falls back to y.
                const double ax = a.window.bounds.minX();
                const double bx = b.window.bounds.minX();
                return ax < bx || (ax == bx && a.window.bounds.minY() < b.window.bounds.minY());
            };
        else if (key == "size")
            less = [](const WindowRow& a, const WindowRow& b) { return a.window.area() < b.window.area(); };
        else if (key == "alpha")
            less = [](const WindowRow& a, const WindowRow& b) { return a.window.alpha < b.window.alpha; };
        else if (key == "onscreen")
            less = [](const WindowRow& a, const WindowRow& b) {
                // Ascending puts off-screen windows before on-screen ones.
                return !a.window.isOnScreen && b.window.isOnScreen;
            };
        else if (key == "kind")
            less = [](const WindowRow& a, const WindowRow& b) {
                // Categories compare by their label text, not by enum value.
                return label(a.category) < label(b.category);
            };
        else
            less = [](const WindowRow& a, const WindowRow& b) {
                // An unknown key falls back to stacking order.
                return a.window.stackIndex < b.window.stackIndex;
            };
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const bool ascending = by->ascending;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? less(rows[a], rows[b]) : less(rows[b], rows[a]);
        });
    }
    std::vector<WindowRow> sorted;
    sorted.reserve(rows.size());
    // rows is this function's own copy, so its elements can be moved out.
    for (std::size_t at : order)
        sorted.push_back(std::move(rows[at]));
    return sorted;
}

bool WindowOutlineModel::load(const std::vector<WindowRow>& rows, bool grouped,
                              const std::optional<SortDescriptor>& sortBy) {
    std::vector<WindowRow> sorted = sort(rows, sortBy);
    std::vector<SignatureEntry> signature;
    signature.reserve(sorted.size());
    for (const WindowRow& row : sorted)
        signature.emplace_back(row);
    // Nothing is emitted in this case; callers learn from the false result that the view needs no
    // update.
    if (loaded_ && grouped == grouped_ && signature == signature_)
        return false;

    // Nodes are matched by window id, which the window list never repeats;
    // should it, the table is built afresh.
    const bool unique = uniqueIDs(sorted);
    // windows_ drops repeated ids, so its size matches the last signature only when the previous
    // load had none; e.g. ids 5, 5, 6 give 2 map entries against 3 signature entries.
    const bool wasUnique = windows_.size() == signature_.size();
    // A first load, a grouping switch or a repeated id in either load rebuilds; any other change
    // is applied in place.
    if (!loaded_ || grouped != grouped_ || !unique || !wasUnique)
        rebuild(sorted, grouped);
    else
        updateInPlace(sorted);
    signature_ = std::move(signature);
    loaded_ = true;
    // Rebuilt after every structural change so indexOfWindow finds the current nodes.
    indexWindows();
    // The icons of processes that have left the table go with them.
    std::unordered_set<std::int32_t> pids;
    for (const WindowRow& row : sorted)
        pids.insert(row.window.ownerPID);
    // Keeps only the icons of pids that still own a shown window.
    std::erase_if(icons_, [&pids](const auto& entry) { return !pids.contains(entry.first); });
    return true;
}

void WindowOutlineModel::rebuild(const std::vector<WindowRow>& sorted, bool grouped) {
    // A reset invalidates every persistent index; grouped_ is set inside it so data asked for
    // after endResetModel uses the new mode.
    beginResetModel();
    root_->children.clear();
    grouped_ = grouped;
    if (!grouped) {
        for (const WindowRow& row : sorted)
            root_->children.push_back(Node::item(row, root_.get()));
    } else {
        for (const Bucket& bucket : buckets(sorted)) {
            auto group = std::make_unique<Node>();
            group->parent = root_.get();
            group->group = true;
            group->pid = bucket.pid;
            // A bucket is never empty, so front() exists; the group takes its first window's
            // application name.
            group->name = sorted[bucket.rows.front()].appName;
            for (std::size_t at : bucket.rows)
                group->children.push_back(Node::item(sorted[at], group.get()));
            renumber(group->children, 0);
            root_->children.push_back(std::move(group));
        }
    }
    renumber(root_->children, 0);
    endResetModel();
}

void WindowOutlineModel::updateInPlace(const std::vector<WindowRow>& sorted) {
    const auto makeItem = [&sorted](Node* parent, std::size_t at) { return Node::item(sorted[at], parent); };
    // Returns whether the row changed, which syncChildren uses to build its dataChanged runs.
    const auto updateItem = [](Node& node, const WindowRow& row) {
        if (node.row == row)
            return false;
        node.row = row;
        return true;
    };

    // Flat: the top level is keyed by window id.
    if (!grouped_) {
        std::vector<std::int64_t> keys;
        keys.reserve(sorted.size());
        for (const WindowRow& row : sorted)
            keys.push_back(row.id());
        syncChildren(
            *root_, keys, [&](std::size_t i) { return makeItem(root_.get(), i); },
            [&](Node& node, std::size_t i) { return updateItem(node, sorted[i]); });
        return;
    }

    // Grouped: the top level is keyed by pid and each group's children by window id, each level
    // synced on its own.
    const std::vector<Bucket> groups = buckets(sorted);
    std::vector<std::int64_t> keys;
    keys.reserve(groups.size());
    for (const Bucket& bucket : groups)
        keys.push_back(bucket.pid);
    const auto makeGroup = [&](std::size_t i) {
        auto group = std::make_unique<Node>();
        group->parent = root_.get();
        group->group = true;
        group->pid = groups[i].pid;
        group->name = sorted[groups[i].rows.front()].appName;
        for (std::size_t at : groups[i].rows)
            group->children.push_back(makeItem(group.get(), at));
        renumber(group->children, 0);
        return group;
    };
    // Child changes are reported by the inner syncChildren; the result covers only the group row
    // itself, whose app column shows the name and the child count.
    const auto updateGroup = [&](Node& group, std::size_t i) {
        const Bucket& bucket = groups[i];
        const std::size_t countBefore = group.children.size();
        std::string name = sorted[bucket.rows.front()].appName;
        std::vector<std::int64_t> itemKeys;
        itemKeys.reserve(bucket.rows.size());
        for (std::size_t at : bucket.rows)
            itemKeys.push_back(sorted[at].id());
        syncChildren(
            group, itemKeys, [&](std::size_t k) { return makeItem(&group, bucket.rows[k]); },
            [&](Node& node, std::size_t k) { return updateItem(node, sorted[bucket.rows[k]]); });
        const bool changed = name != group.name || countBefore != group.children.size();
        group.name = std::move(name);
        return changed;
    };
    syncChildren(*root_, keys, makeGroup, updateGroup);
}

// Four phases: remove children whose key is not wanted, reorder the rest, insert the missing ones,
// then report changed contents. keys must be unique; emplace keeps the first position of a
// repeated key.
void WindowOutlineModel::syncChildren(Node& parent, const std::vector<std::int64_t>& keys,
                                      const std::function<std::unique_ptr<Node>(std::size_t)>& make,
                                      const std::function<bool(Node&, std::size_t)>& update) {
    auto& children = parent.children;
    // Invalid for the root, as Qt expects for top-level rows.
    const QModelIndex parentIndex = indexOfNode(&parent);
    std::unordered_map<std::int64_t, std::size_t> wanted;
    wanted.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        wanted.emplace(keys[i], i);

    // Windows that are gone, in runs from the end.
    for (int i = static_cast<int>(children.size()) - 1; i >= 0;) {
        if (wanted.contains(children[static_cast<std::size_t>(i)]->key())) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wanted.contains(children[static_cast<std::size_t>(i)]->key()))
            --i;
        const int first = i + 1;
        beginRemoveRows(parentIndex, first, last);
        children.erase(children.begin() + first, children.begin() + last + 1);
        renumber(children, static_cast<std::size_t>(first));
        endRemoveRows();
    }

    // The remaining ones in their new order.
    const auto position = [&](const std::unique_ptr<Node>& node) { return wanted.at(node->key()); };
    // The layout change is only announced when the survivors are out of order.
    const bool ordered = std::is_sorted(children.begin(), children.end(), [&](const auto& a, const auto& b) {
        return position(a) < position(b);
    });
    if (!ordered) {
        QList<QPersistentModelIndex> parents;
        if (parentIndex.isValid())
            parents.append(parentIndex);
        // An empty parents list tells views the whole top level may have moved.
        emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
        // Nodes stay at their addresses while their unique_ptrs are sorted, so each old index's
        // node and column give its new index.
        const QModelIndexList before = persistentIndexList();
        std::stable_sort(children.begin(), children.end(),
                         [&](const auto& a, const auto& b) { return position(a) < position(b); });
        renumber(children, 0);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(indexOfNode(nodeOf(index), index.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    }

    // New windows, in runs; the survivors already stand in the wanted order.
    std::unordered_set<std::int64_t> survivors;
    for (const auto& child : children)
        survivors.insert(child->key());
    // Marks new rows so the last phase does not report data changes on rows just inserted.
    std::vector<bool> inserted(keys.size(), false);
    // Example: keys A, X, Y, B with survivors A and B: X and Y form one run inserted as rows 1 to
    // 2. Since survivors already stand in key order, after every run a child's index equals its
    // key's position.
    for (std::size_t i = 0; i < keys.size();) {
        if (survivors.contains(keys[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < keys.size() && !survivors.contains(keys[end]))
            ++end;
        // make builds each node inside the begin/end pair, after views are told the rows are
        // coming.
        beginInsertRows(parentIndex, static_cast<int>(i), static_cast<int>(end) - 1);
        std::vector<std::unique_ptr<Node>> made;
        for (std::size_t k = i; k < end; ++k) {
            made.push_back(make(k));
            inserted[k] = true;
        }
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(i),
                        std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        renumber(children, i);
        endInsertRows();
        i = end;
    }

    // Changed contents, in runs.
    const int lastColumn = static_cast<int>(columnSpecs.size()) - 1;
    std::optional<std::size_t> runStart;
    // Emits one dataChanged for the run from runStart up to end minus one, then starts over.
    const auto flush = [&](std::size_t end) {
        if (runStart)
            emit dataChanged(indexOfNode(children[*runStart].get()),
                             indexOfNode(children[end - 1].get(), lastColumn));
        runStart.reset();
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Example: rows 1, 2 and 4 changed give two signals, rows 1 to 2 and row 4.
        if (!inserted[i] && update(*children[i], i)) {
            if (!runStart)
                runStart = i;
        } else {
            flush(i);
        }
    }
    // Closes a run that reaches the last child.
    flush(keys.size());
}

// The tree is at most two levels deep, so top rows and one level of children cover every window.
void WindowOutlineModel::indexWindows() {
    windows_.clear();
    for (const auto& top : root_->children) {
        if (!top->group) {
            windows_.emplace(top->row.id(), top.get());
            continue;
        }
        for (const auto& child : top->children)
            windows_.emplace(child->row.id(), child.get());
    }
}

// An invalid index stands for the root, as Qt uses for the top level.
WindowOutlineModel::Node* WindowOutlineModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex WindowOutlineModel::indexOfNode(const Node* node, int column) const {
    if (!node || node == root_.get())
        return {};
    // createIndex stores a non-const pointer, hence the cast; the node itself is not modified
    // here.
    return createIndex(node->index, column, const_cast<Node*>(node));
}

bool WindowOutlineModel::isGroup(const QModelIndex& index) const {
    return index.isValid() && nodeOf(index)->group;
}

// The pointer refers into the node, so a rebuild or that row's removal frees it.
const WindowRow* WindowOutlineModel::windowRow(const QModelIndex& index) const {
    if (!index.isValid() || nodeOf(index)->group)
        return nullptr;
    return &nodeOf(index)->row;
}

std::optional<std::int32_t> WindowOutlineModel::groupPID(const QModelIndex& index) const {
    if (!isGroup(index))
        return std::nullopt;
    return nodeOf(index)->pid;
}

// A group yields its children's ids in displayed order; a window yields its own id.
std::vector<std::uint32_t> WindowOutlineModel::windowIDs(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    if (!node->group)
        return {node->row.id()};
    std::vector<std::uint32_t> ids;
    for (const auto& child : node->children)
        ids.push_back(child->row.id());
    return ids;
}

QModelIndex WindowOutlineModel::indexOfWindow(std::uint32_t id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? QModelIndex() : indexOfNode(found->second);
}

// In flat mode top-level nodes are windows whose pid field is left 0, so without this check pid 0
// would match one of them.
QModelIndex WindowOutlineModel::indexOfGroup(std::int32_t pid) const {
    if (!grouped_)
        return {};
    for (const auto& group : root_->children) {
        if (group->pid == pid)
            return indexOfNode(group.get());
    }
    return {};
}

// Only column 0 has children, in step with rowCount.
QModelIndex WindowOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* node = nodeOf(parent);
    if (static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

// Top-level nodes have the root as parent, which indexOfNode turns into an invalid index.
QModelIndex WindowOutlineModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    return indexOfNode(nodeOf(index)->parent);
}

// Non-zero columns report no children, so views expand only through column 0.
int WindowOutlineModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int WindowOutlineModel::columnCount(const QModelIndex&) const {
    return static_cast<int>(columnSpecs.size());
}

// A group row's app column reads e.g. "Finder  (3)"; its other columns are empty except the pid.
QString WindowOutlineModel::text(const Node& node, int column, int lines) const {
    if (node.group) {
        if (column == app)
            return QStringLiteral("%1  (%2)")
                .arg(qtShownText(node.name), QString::number(node.children.size()));
        if (column == pid)
            return node.pid == WindowInfo::noOwnerPID ? QString() : QString::number(node.pid);
        return {};
    }
    const WindowInfo& window = node.row.window;
    switch (column) {
    case app:
        // When grouped the group row carries the name and icon, so each window row names only its
        // window, e.g. "Window 123".
        return grouped_ ? QStringLiteral("Window %1").arg(window.id) : qtShownText(node.row.appName, lines);
    case title:
        return qtShownText(window.displayTitle().value_or(""), lines);
    case pid:
        // A client the server reports no process of has no pid to show.
        return window.hasOwnerPID() ? QString::number(window.ownerPID) : QString();
    case wid:
        return QString::number(window.id);
    case layer:
        return QString::number(window.layer);
    case pos:
        // E.g. an origin of (-0.5, 25.7) shows as "0, 25".
        return truncated(window.bounds.minX()) + QStringLiteral(", ") + truncated(window.bounds.minY());
    case size: {
        QString text = qtText(window.bounds.sizeText());
        // A row standing for several windows gets a count, e.g. "  ×3" for three.
        if (node.row.duplicateCount >= 2)
            text += QStringLiteral("  ×%1").arg(node.row.duplicateCount);
        return text;
    }
    case alpha:
        // Always two decimals, e.g. 1 shows as "1.00".
        return QString::number(window.alpha, 'f', 2);
    case onscreen:
        return window.isOnScreen ? QStringLiteral("Yes") : QStringLiteral("No");
    case kind:
        return qtText(std::string(label(node.row.category)));
    default:
        return {};
    }
}

// The result is cached even when empty, so the provider is asked once per pid until the cache is
// cleared or the pid leaves the rows.
QIcon WindowOutlineModel::icon(std::int32_t pid, const std::optional<std::string>& path) const {
    auto found = icons_.find(pid);
    if (found == icons_.end())
        found = icons_.emplace(pid, iconProvider_ ? iconProvider_(pid, path) : QIcon()).first;
    return found->second;
}

QVariant WindowOutlineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node& node = *nodeOf(index);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(node, column);
    case Qt::ToolTipRole:
        // Group rows have no tooltip; window tooltips use the same text cut to kToolTipLines
        // lines.
        return node.group ? QVariant() : QVariant(plainToolTip(text(node, column, kToolTipLines)));
    case Qt::DecorationRole:
        // Only the app column has an icon, and not on window rows under a group, since the group
        // row shows it.
        if (column != app || (!node.group && grouped_))
            return {};
        if (node.group)
            return icon(node.pid,
                        node.children.empty() ? std::nullopt : node.children.front()->row.executablePath);
        return icon(node.row.window.ownerPID, node.row.executablePath);
    case Qt::FontRole:
        if (node.group)
            return TextStyles::font(TextStyle::body, QFont::DemiBold);
        return isNumeric(column) ? TextStyles::monospaced(TextStyle::body)
                                 : TextStyles::font(TextStyle::body);
    case Qt::ForegroundRole: {
        // Off-screen windows are dimmed with the secondary colour.
        const QPalette palette = QGuiApplication::palette();
        if (node.group || node.row.window.isOnScreen)
            return palette.color(QPalette::Text);
        return TextStyles::secondary(palette);
    }
    case Qt::TextAlignmentRole: {
        const bool trailing = isNumeric(column) && column != pos && column != size;
        return QVariant::fromValue(Qt::AlignVCenter | (trailing ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant WindowOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ColumnSpec& spec = columnSpecs[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(spec.title);
    case Qt::ToolTipRole:
        return QString::fromUtf8(spec.tooltip);
    // A column's first click sorts ascending.
    case Qt::InitialSortOrderRole:
        return static_cast<int>(Qt::AscendingOrder);
    default:
        return {};
    }
}

// Window nodes never have children, which lets views skip asking; groups keep the default.
Qt::ItemFlags WindowOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!nodeOf(index)->group)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

} // namespace paneprobe
