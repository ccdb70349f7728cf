#pragma once

#include "app/services/RestartCoordinator.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace paneprobe {

class ActivitySpinner;

// The sheet that follows one restart through its phases: what happens, in
// words, and the buttons that fit the phase. It ends only through `onDone`:
// "Done" once the flow has ended, "Cancel" (after cancelling the flow) before.
class RestartSheet : public QDialog {
    Q_OBJECT

  public:
    RestartSheet(RestartCoordinator* coordinator, std::function<void()> onDone, QWidget* parent = nullptr);

    RestartCoordinator* coordinator() const { return coordinator_; }

    // The status line of a phase for the application <name>.
    static QString statusText(const RestartCoordinator::Phase& phase, const QString& name);

  public slots:
    // Escape and the window's close button act as the sheet's own way out.
    void reject() override;

  private:
    void render();
    void cancel();
    void finish();

    QPointer<RestartCoordinator> coordinator_;
    std::function<void()> onDone_;
    QString name_;
    ActivitySpinner* spinner_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* forceButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    bool ended_ = false;
};

} // namespace paneprobe
