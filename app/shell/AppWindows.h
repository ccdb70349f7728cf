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
// whenever it moves or resizes and when it hides. It is made, and restored,
// no larger than the primary screen's available area, and placed inside it.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr std::string_view frameAutosaveName = "PaneprobeMain";
    static constexpr QSize contentSize{1080, 700};
    // The least size, limited to the available area where that is smaller;
    // more when the shown section needs more.
    static constexpr QSize minimumContentSize{860, 560};

    MainWindow(AppModel& model, std::shared_ptr<UserDefaults> frameDefaults, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    // Restores the saved frame; false when there is none or it is unusable.
    bool restoreFrame();
    void saveFrame();
    // Centres the window on the primary screen.
    void centre();
    // Limits the window, its frame included once the window manager has
    // framed it, to the primary screen's available area and moves it inside.
    void fitToScreen();

  protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateTitle();
    void fitOnceFramed();
    void applyMinimumSize();

    RootView* root_ = nullptr;
    std::shared_ptr<UserDefaults> frameDefaults_;
    QTimer saveTimer_;
    // Fitted before the window manager framed the window: fitted again once
    // the frame is known.
    bool fitAgainWithFrame_ = false;
    // The available area less the frame, as of the last fit.
    QSize room_ = contentSize;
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
