#pragma once

#include <QListWidget>
#include <QPointer>

#include <set>
#include <string>

namespace paneprobe {

class AppModel;
class PropertyRow;
class WindowDetailModel;

// The scrolling middle of a window detail: the last action's outcome, a note
// when the window is gone, the observations and the properties by section.
// Property rows can be selected (several at once) and copied.
class DetailPropertiesList : public QListWidget {
    Q_OBJECT

  public:
    DetailPropertiesList(WindowDetailModel* model, AppModel* app, QWidget* parent = nullptr);

    // The keys of the selected property rows.
    std::set<std::string> selection() const;
    // The row of a property, when it is listed.
    PropertyRow* row(const std::string& key) const;
    QListWidgetItem* propertyItem(const std::string& key) const;

    // The context menu for the rows at a position (none on empty space).
    QMenu* contextMenu(const QPoint& position);

  public slots:
    // The Edit menu's Copy: the selected rows, else every visible one.
    void copy();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void rebuild();
    void addWidgetItem(QWidget* widget, bool selectable, const QString& key = {});
    void fitItems();
    void copyKeys(const std::set<std::string>& keys) const;
    std::set<std::string> keysAt(const QPoint& position) const;

    QPointer<WindowDetailModel> model_;
    QPointer<AppModel> app_;
};

} // namespace paneprobe
