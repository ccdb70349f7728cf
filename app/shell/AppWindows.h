#pragma once

#include "core/UserDefaults.h"

#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string_view>

namespace paneprobe {

class AppModel;
class RootView;

// The main window: the root view under the menu bar, titled after the shown
// section. Its frame is kept in the given defaults under its autosave name,
// whenever it moves or resizes and when it hides.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr std::string_view frameAutosaveName = "PaneprobeMain";
    static constexpr QSize contentSize{1080, 700};

    MainWindow(AppModel& model, std::shared_ptr<UserDefaults> frameDefaults, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    // Restores the saved frame; false when there is none or it is unusable.
    bool restoreFrame();
    void saveFrame();
    // Centres the window on the primary screen.
    void centre();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateTitle();

    RootView* root_ = nullptr;
    std::shared_ptr<UserDefaults> frameDefaults_;
    QTimer saveTimer_;
};

// The separate settings window, fixed in size. It announces its closing so
// that the next request builds a new one; it is deleted once closed.
class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr QSize contentSize{620, 560};

    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

    void centre();

  signals:
    void willClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace paneprobe
