#pragma once

#include "core/WindowRowBuilder.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// The rows of the All Windows table as an item model: one item per window,
// flat or under one group per owning process. A load that changes the shown
// windows updates the nodes in place by identity (a window by its id, a
// group by its pid): rows are removed, moved, inserted and changed, so
// selection, expansion and scroll position stay with their windows. A load
// that changes none of the fields the rows show, nor their owners (pid and
// start time) or order, touches nothing. Main thread only.
class WindowOutlineModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Column { app, title, pid, wid, layer, pos, size, alpha, onscreen, kind };

    struct ColumnSpec {
        const char* identifier;
        const char* title;
        int width;
        const char* tooltip;
    };
    // The ten columns in their initial order; the identifiers are the sort keys.
    static const std::array<ColumnSpec, 10> columnSpecs;
    // pid, wid, layer, pos, size and alpha.
    static bool isNumeric(int column);

    struct SortDescriptor {
        std::string key;
        bool ascending = true;
    };

    // The icon of a process for its pid and executable path.
    using IconProvider = std::function<QIcon(std::int32_t pid, const std::optional<std::string>& path)>;

    explicit WindowOutlineModel(QObject* parent = nullptr);
    ~WindowOutlineModel() override;

    // Shows the rows sorted by the descriptor (none: as given), flat or
    // grouped. False when the load's signature equals the last one and
    // nothing was touched.
    bool load(const std::vector<WindowRow>& rows, bool grouped, const std::optional<SortDescriptor>& sort);

    // Sorted stably by the descriptor's key; unchanged without a key.
    static std::vector<WindowRow> sort(std::vector<WindowRow> rows, const std::optional<SortDescriptor>& by);

    bool grouped() const { return grouped_; }
    bool isGroup(const QModelIndex& index) const;
    // The window of an item; none for a group.
    const WindowRow* windowRow(const QModelIndex& index) const;
    std::optional<std::int32_t> groupPID(const QModelIndex& index) const;
    // The window of an item, or every window of a group.
    std::vector<std::uint32_t> windowIDs(const QModelIndex& index) const;
    // The first column of a window's item, or of a process's group.
    QModelIndex indexOfWindow(std::uint32_t id) const;
    QModelIndex indexOfGroup(std::int32_t pid) const;

    // Icons are asked once per pid for the life of the model.
    void setIconProvider(IconProvider provider);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Node;
    struct SignatureEntry;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node, int column = 0) const;
    void rebuild(const std::vector<WindowRow>& sorted, bool grouped);
    void updateInPlace(const std::vector<WindowRow>& sorted);
    // Makes the children of `parent` the nodes of `keys`, in that order.
    void syncChildren(Node& parent, const std::vector<std::int64_t>& keys,
                      const std::function<std::unique_ptr<Node>(std::size_t)>& make,
                      const std::function<bool(Node&, std::size_t)>& update);
    void indexWindows();
    QIcon icon(std::int32_t pid, const std::optional<std::string>& path) const;
    // What a cell shows: the first `lines` lines of a client's text.
    QString text(const Node& node, int column, int lines = 1) const;

    std::unique_ptr<Node> root_;
    bool grouped_ = false;
    bool loaded_ = false;
    std::vector<SignatureEntry> signature_;
    std::unordered_map<std::uint32_t, Node*> windows_;
    IconProvider iconProvider_;
    mutable std::unordered_map<std::int32_t, QIcon> icons_;
};

} // namespace paneprobe
