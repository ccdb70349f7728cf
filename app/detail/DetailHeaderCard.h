#pragma once

#include "app/services/ProcessDetails.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace paneprobe {

class ActivitySpinner;
class ElidedLabel;
class AppModel;
struct WorkspaceError;
class WindowDetailModel;

// The card at the top of a window detail: icon, names, the PID, version and
// window id, and the light actions that need no confirmation.
class DetailHeaderCard : public QWidget {
    Q_OBJECT

  public:
    DetailHeaderCard(WindowDetailModel* model, AppModel* app, QWidget* parent = nullptr);

    // Shows another model of the same window in place.
    void setModel(WindowDetailModel* model);

    // "PID <pid> · Version <version> · Window <id>", the version only once
    // known.
    QString subtitle() const;

    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* identifierLabel() const { return identifier_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QPushButton* revealButton() const { return reveal_; }
    QToolButton* moreButton() const { return more_; }
    QMenu* moreMenu() const { return moreMenu_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render();
    // A card too narrow for any of its lines shows the reveal button's icon
    // alone, its label then in its accessible name: the label goes before
    // the lines are cut.
    void fitReveal();
    // Shows the file in the file manager; an alert says when nothing could.
    void reveal(const std::string& path);
    void tellFailure(const QString& message, const WorkspaceError& error);

    QPointer<WindowDetailModel> model_;
    QPointer<AppModel> app_;
    // The facts as of the last render; the actions act on them.
    std::optional<ProcessDetails> process_;
    QLabel* icon_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* identifier_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QString revealText_;
    // The button's width with its label.
    int labelledRevealWidth_ = 0;
    QToolButton* more_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QAction* activate_ = nullptr;
    QAction* open_ = nullptr;
    QAction* revealExecutable_ = nullptr;
    QAction* highlight_ = nullptr;
    QAction* parent_ = nullptr;
};

} // namespace paneprobe
