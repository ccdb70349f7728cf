#pragma once

#include "app/detail/RestartSheet.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace paneprobe {

class AppModel;
class WindowDetailModel;

// What every window detail pane shares: it starts its model's one load when
// the pane is shown (and when a shown pane is handed another model), and
// presents the restart sheet while the model runs a restart. Ending the sheet
// clears the restart, re-checks the window and asks the browsers to refresh.
//
// A presented sheet owns its restart and stays until the user ends it, also
// when a refresh takes the pane or the model away meanwhile (the restarted
// application's window leaves the list while it quits). A restart that starts
// while the pane is hidden becomes a child of the application model for the
// same reason, and its sheet opens when the main window shows again.
class DetailLifecycle : public QObject {
    Q_OBJECT

  public:
    DetailLifecycle(QWidget* pane, WindowDetailModel* model, AppModel* app);

    WindowDetailModel* model() const { return model_; }
    void setModel(WindowDetailModel* model);
    RestartSheet* sheet() const { return sheet_; }

    // Opens the sheet of a running restart on `window`; the sheet owns the
    // restart from then on. Ending it clears the model's restart (when the
    // model is still there), re-checks the window and asks for a refresh.
    static RestartSheet* openSheet(RestartCoordinator* coordinator, WindowDetailModel* model, AppModel* app,
                                   QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void presentSheet();
    void endSheet();

    QWidget* pane_;
    QPointer<WindowDetailModel> model_;
    QPointer<AppModel> app_;
    QPointer<RestartSheet> sheet_;
    QMetaObject::Connection restartConnection_;
};

} // namespace paneprobe
