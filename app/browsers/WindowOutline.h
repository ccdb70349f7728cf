#pragma once

#include "app/browsers/WindowOutlineModel.h"
#include "app/ui/EditTarget.h"

#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <optional>
#include <string_view>

class QMenu;

namespace paneprobe {

class UserDefaults;
class WindowBrowserModel;

// The table of the All Windows section over a browser model's shown rows:
// flat, or grouped by owning process. Any column sorts it (stably, ties in
// the model's order); columns can be resized, reordered and hidden from the
// header's menu, and their layout is kept in the user defaults. The table's
// selection and the model's follow each other. The Edit menu's Copy copies
// the selected rows as tab-separated text, as "Copy Selected Rows" does.
// Main thread only.
class WindowOutline : public QTreeView, public EditTarget {
    Q_OBJECT

  public:
    // The user-defaults key of the column layout.
    static constexpr std::string_view autosaveName = "PaneprobeWindowBrowser";
    static constexpr int rowHeight = 22;

    // `columnDefaults`: where the column layout is kept (none: not kept).
    WindowOutline(WindowBrowserModel* model, std::shared_ptr<UserDefaults> columnDefaults,
                  QWidget* parent = nullptr);
    ~WindowOutline() override;

    WindowOutlineModel* outlineModel() const { return outline_; }
    // The sort the header asks for; none until a column header is clicked.
    const std::optional<WindowOutlineModel::SortDescriptor>& sortDescriptor() const { return sort_; }

    // Sorts the shown rows and, when their signature changed, updates the
    // table and the groups' expansion; then pushes the model's selection in.
    void reload();
    // Selects exactly the displayed windows that the model's selection holds.
    void syncSelectionToView();

    // The width that shows the Application, Window Title and PID columns
    // whole, wherever they stand, with room for the vertical scroll bar.
    int idealWidth() const;

    // The header's "Columns" menu, filled for the current columns.
    QMenu* headerMenu();
    // Hides or shows a column; the "app" column always stays.
    void toggleColumn(int column);

    bool handlesEdit(EditCommand command) const override;
    bool canEdit(EditCommand command) const override;
    void runEdit(EditCommand command) override;

  private:
    void selectionFromView();
    void restoreColumns();
    void saveColumns();
    void scheduleSave();

    QPointer<WindowBrowserModel> model_;
    WindowOutlineModel* outline_ = nullptr;
    std::shared_ptr<UserDefaults> columnDefaults_;
    std::optional<WindowOutlineModel::SortDescriptor> sort_;
    QMenu* headerMenu_ = nullptr;
    QTimer saveTimer_;
    bool syncingSelection_ = false;
    bool restoring_ = false;
};

} // namespace paneprobe
