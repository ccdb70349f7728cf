#pragma once

#include "app/ui/EditTarget.h"

#include <QListWidget>
#include <QPointer>

#include <set>
#include <string>
#include <vector>

namespace paneprobe {

struct DetailProperty;
class AppModel;
class PropertyRow;
class WindowDetailModel;

// The scrolling middle of a window detail: the last action's outcome, a note
// when the window is gone, the observations and the properties by section.
// Property rows can be selected (several at once) and copied; the Edit
// menu's Copy and Select All act on them.
class DetailPropertiesList : public QListWidget, public EditTarget {
    Q_OBJECT

  public:
    DetailPropertiesList(WindowDetailModel* model, AppModel* app, QWidget* parent = nullptr);

    // Shows another model of the same window: rows whose entries stay take
    // the new values in place; the selection and scroll position stay.
    void setDetailModel(WindowDetailModel* model);

    // The keys of the selected property rows.
    std::set<std::string> selection() const { return selection_; }
    // The row of a property, when it is listed.
    PropertyRow* row(const std::string& key) const;
    QListWidgetItem* propertyItem(const std::string& key) const;

    // The context menu at a position: Copy takes the row there, or the
    // selection it belongs to, or, off the rows, every visible property.
    QMenu* contextMenu(const QPoint& position);

    // The Edit menu's Copy: the selected rows, else every visible one.
    void copy();

    bool handlesEdit(EditCommand command) const override;
    bool canEdit(EditCommand command) const override;
    void runEdit(EditCommand command) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct Entry;
    std::vector<Entry> plan(const std::vector<DetailProperty>& visible) const;
    QWidget* makeWidget(const Entry& entry);
    static void describe(QListWidgetItem* item, const Entry& entry);
    void rebuild();
    // A press on a row: a click, Ctrl toggles, Shift extends from the anchor.
    void pressRow(const QString& key, Qt::KeyboardModifiers modifiers);
    QListWidgetItem* addWidgetItem(QWidget* widget, bool selectable, const QString& key = {});
    void fitItems();
    void copyKeys(const std::set<std::string>& keys) const;
    std::set<std::string> keysAt(const QPoint& position) const;

    QPointer<WindowDetailModel> model_;
    QPointer<AppModel> app_;
    // The row a Shift+click extends the selection from.
    QString anchor_;
    std::set<std::string> selection_;
    int scroll_ = 0;
    // The entries as listed.
    QStringList shown_;
    bool rebuilding_ = false;
    bool dragging_ = false;
};

} // namespace paneprobe
