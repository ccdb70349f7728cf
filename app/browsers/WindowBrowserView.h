#pragma once

#include "app/browsers/BrowserSnapshot.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace paneprobe {

class AppModel;
class TextLabel;
class UserDefaults;
class WindowBrowserModel;
class WindowDetailView;
class WindowOutline;

// The All Windows section: the filter controls, the window table and a
// footer with counts, and the detail pane of the one selected window. It
// owns its browser model, refreshes it each time it is shown, copies and
// exports rows, and briefly outlines a selected window on screen.
class WindowBrowserView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int listMinimumWidth = 340;
    static constexpr int paneMinimumWidth = 360;
    static constexpr int paneIdealWidth = 460;

    // The live window list; the column layout in the standard defaults.
    explicit WindowBrowserView(AppModel& app, QWidget* parent = nullptr);
    WindowBrowserView(AppModel& app, BrowserSources sources, std::shared_ptr<UserDefaults> columnDefaults,
                      QWidget* parent = nullptr);
    ~WindowBrowserView() override;

    WindowBrowserModel* model() const { return model_.get(); }
    WindowOutline* outline() const { return outline_; }
    // The detail pane; none unless exactly one listed window is selected.
    WindowDetailView* detailPane() const;
    QToolBar* toolbar() const { return toolbar_; }
    QAction* refreshAction() const { return refresh_; }
    QMenu* copyMenu() const { return copyMenu_; }
    QAction* copySelectedAction() const { return copySelected_; }
    QAction* copyShownAction() const { return copyShown_; }
    QAction* exportAction() const { return export_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* filterPicker() const { return filterPicker_; }
    QCheckBox* groupToggle() const { return groupToggle_; }
    QCheckBox* desktopToggle() const { return desktopToggle_; }
    QCheckBox* autoRefreshToggle() const { return autoRefreshToggle_; }
    QLabel* countLabel() const;
    QLabel* updatedLabel() const;

    // "<shown> of <total> windows reported by" the window server.
    static QString countText(std::size_t shown, std::int64_t total);
    // "· updated <time>"; empty before the first refresh.
    static QString updatedText(const std::optional<QDateTime>& lastRefresh);
    // The Auto-refresh toggle's help for an interval in seconds.
    static QString autoRefreshHelp(double interval);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* buildControls();
    QWidget* buildFooter();
    void buildToolbar();
    void bindModel();
    void updateFooter();
    void updatePane();
    void dropPane();
    void selectionChanged();

    AppModel& app_;
    std::unique_ptr<WindowBrowserModel> model_;
    QToolBar* toolbar_ = nullptr;
    QAction* refresh_ = nullptr;
    QMenu* copyMenu_ = nullptr;
    QAction* copySelected_ = nullptr;
    QAction* copyShown_ = nullptr;
    QAction* export_ = nullptr;
    QLineEdit* search_ = nullptr;
    QSplitter* split_ = nullptr;
    WindowOutline* outline_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    QCheckBox* groupToggle_ = nullptr;
    QCheckBox* desktopToggle_ = nullptr;
    QCheckBox* autoRefreshToggle_ = nullptr;
    TextLabel* count_ = nullptr;
    TextLabel* updated_ = nullptr;
    QPointer<WindowDetailView> pane_;
    // The window the pane shows.
    std::optional<std::uint32_t> paneID_;
    // The selection last seen, so that only a real change flashes.
    std::set<std::uint32_t> lastSelection_;
};

} // namespace paneprobe
