#pragma once

#include "app/browsers/ProcessBrowserModel.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace paneprobe {

class AppModel;
class ProcessLine;
class TextLabel;
class WindowDetailView;
class WindowLine;

// The Applications & Processes section: the processes with their windows,
// and the detail pane of the selected window. It owns its browser model,
// refreshes it each time it is shown, and reveals the process that
// AppModel.processFocusPID names.
class ProcessBrowserView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int listMinimumWidth = 340;
    static constexpr int paneMinimumWidth = 360;
    static constexpr int paneIdealWidth = 460;
    // While searching, so many of the first shown processes open.
    static constexpr std::size_t searchExpansionLimit = 20;

    explicit ProcessBrowserView(AppModel& app, QWidget* parent = nullptr);
    ProcessBrowserView(AppModel& app, ProcessBrowserModel::Sources sources, QWidget* parent = nullptr);
    ~ProcessBrowserView() override;

    ProcessBrowserModel* model() const { return model_.get(); }
    QTreeWidget* list() const { return list_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAction* refreshAction() const { return refresh_; }
    QLineEdit* searchField() const { return search_; }
    QCheckBox* onlyWithWindowsToggle() const { return onlyWithWindows_; }
    QLabel* countLabel() const;
    // The detail pane of the selected window, or none.
    WindowDetailView* detailPane() const;
    // Shown while no listed window is selected.
    QWidget* placeholder() const { return placeholder_; }

    // The list entry of a process; none when it is not listed.
    QTreeWidgetItem* item(std::int32_t pid) const;
    ProcessLine* line(std::int32_t pid) const;
    // The icon of a process, looked up once per process while it is listed.
    QIcon icon(const ProcessRow& row);
    // The line of a window, made once its process opens; none before.
    WindowLine* windowLine(std::uint32_t id) const;

    // Refreshes, clears the search, opens the process and scrolls it to the
    // middle of the list; beeps when no process has the pid.
    void reveal(std::optional<std::int32_t> pid);
    // What reveal plays when the pid is not listed (the system beep).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // "<n> processes".
    static QString countText(std::size_t count);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildToolbar();
    QWidget* buildList();
    void bindModel();
    void rebuild();
    void applyShown();
    void applyExpansion();
    void applySelection();
    void fillWindows(QTreeWidgetItem* process);
    // Gives a process item a line for the row.
    void setLine(QTreeWidgetItem* process, const ProcessRow& row);
    // Brings a process item's children to the row's windows; `old`: the row
    // they were made for, none for a new item.
    void fillChildren(QTreeWidgetItem* process, const ProcessRow& row, const ProcessRow* old);
    void updateFocus();
    void updatePane();
    void expandSearchMatches();

    AppModel& app_;
    std::unique_ptr<ProcessBrowserModel> model_;
    std::function<void()> beep_;
    std::optional<std::int32_t> focusPID_;
    QToolBar* toolbar_ = nullptr;
    QAction* refresh_ = nullptr;
    QLineEdit* search_ = nullptr;
    QSplitter* split_ = nullptr;
    QCheckBox* onlyWithWindows_ = nullptr;
    TextLabel* count_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPointer<WindowDetailView> pane_;
    QPointer<QWidget> placeholder_;
    int windowLineHeight_ = 0;
    std::map<std::pair<std::int32_t, std::optional<std::uint64_t>>, QIcon> icons_;
    bool syncing_ = false;
    // The rows the list was last built from.
    std::optional<std::vector<ProcessRow>> built_;
};

} // namespace paneprobe
