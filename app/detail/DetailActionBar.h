#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

namespace paneprobe {

class AppModel;
class WindowDetailModel;
struct DetailActions;

// A button drawn as a tinted outline: the Quit button of the action bar.
class OutlineButton : public QPushButton {
    Q_OBJECT

  public:
    OutlineButton(const QColor& tint, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor tint_;
};

// The bottom strip of a window detail: copy, export, close, quit, force quit
// and restart. Disruptive actions pass a confirmation first. Shows shorter
// labels when the full ones do not fit.
class DetailActionBar : public QWidget {
    Q_OBJECT

  public:
    DetailActionBar(WindowDetailModel* model, AppModel* app, QWidget* parent = nullptr);

    // Shows another model of the same window in place.
    void setModel(WindowDetailModel* model);

    bool isCompact() const { return compact_; }

    QToolButton* copyButton() const { return copy_; }
    QMenu* copyMenu() const { return copyMenu_; }
    QPushButton* exportButton() const { return export_; }
    QToolButton* moreButton() const { return more_; }
    QMenu* moreMenu() const { return moreMenu_; }
    QPushButton* quitButton() const { return quit_; }
    QPushButton* restartButton() const { return restart_; }

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    DetailActions actions() const;
    void render();
    void setCompact(bool compact);
    // The widths of the full and the compact variant.
    void measure() const;

    QPointer<WindowDetailModel> model_;
    QPointer<AppModel> app_;
    QToolButton* copy_ = nullptr;
    QMenu* copyMenu_ = nullptr;
    QAction* copyBundleID_ = nullptr;
    QAction* copyExecutable_ = nullptr;
    QAction* redact_ = nullptr;
    QPushButton* export_ = nullptr;
    QToolButton* more_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QAction* close_ = nullptr;
    QAction* closeReason_ = nullptr;
    QAction* forceQuit_ = nullptr;
    QPushButton* quit_ = nullptr;
    QPushButton* restart_ = nullptr;
    bool compact_ = false;
    mutable int fullWidth_ = -1;
    mutable int compactWidth_ = -1;
};

} // namespace paneprobe
