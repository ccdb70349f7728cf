#include "app/detail/DetailLifecycle.h"

#include "app/detail/RestartSheet.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"

#include <QEvent>
#include <QWidget>

#include <memory>

namespace paneprobe {

DetailLifecycle::DetailLifecycle(QWidget* pane, WindowDetailModel* model, AppModel* app)
    : QObject(pane), pane_(pane), app_(app) {
    pane_->installEventFilter(this);
    setModel(model);
}

void DetailLifecycle::setModel(WindowDetailModel* model) {
    if (model == model_ && model)
        return;
    disconnect(restartConnection_);
    // A sheet open for the previous model follows its restart on its own.
    sheet_ = nullptr;
    model_ = model;
    if (!model_)
        return;
    restartConnection_ =
        connect(model_, &WindowDetailModel::restartChanged, this, &DetailLifecycle::presentSheet);
    if (pane_->isVisible()) {
        model_->load();
        presentSheet();
    }
}

bool DetailLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_ && event->type() == QEvent::Show && model_) {
        model_->load();
        presentSheet();
    }
    return QObject::eventFilter(watched, event);
}

void DetailLifecycle::presentSheet() {
    RestartCoordinator* coordinator = model_ ? model_->restart() : nullptr;
    if (sheet_ && sheet_->coordinator() == coordinator)
        return;
    if (sheet_)
        endSheet();
    if (!coordinator)
        return;
    auto* open = qobject_cast<RestartSheet*>(coordinator->parent());
    if (!pane_->isVisible()) {
        // The model goes with the quitting application's window, and the
        // pane with the next section switch: the restart must not. The
        // application model keeps it; the main window opens its sheet when
        // it shows (RootView), or now when it shows already.
        if (open || !app_)
            return;
        coordinator->setParent(app_);
        if (pane_->window()->isVisible())
            sheet_ = openSheet(coordinator, model_, app_, pane_->window());
        return;
    }
    // Still open from a pane that has gone.
    if (open) {
        sheet_ = open;
        return;
    }
    sheet_ = openSheet(coordinator, model_, app_, pane_->window());
}

RestartSheet* DetailLifecycle::openSheet(RestartCoordinator* coordinator, WindowDetailModel* model,
                                         AppModel* app, QWidget* window) {
    auto ending = std::make_shared<QPointer<RestartSheet>>();
    auto* sheet = new RestartSheet(
        coordinator,
        [model = QPointer<WindowDetailModel>(model), app = QPointer<AppModel>(app), ending] {
            if (model) {
                model->clearRestart();
                model->recheck();
            }
            if (app)
                app->setRefreshToken(app->refreshToken() + 1);
            if (*ending)
                (*ending)->deleteLater();
        },
        window);
    *ending = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The restart runs until the sheet ends, whatever happens to the model.
    coordinator->setParent(sheet);
    sheet->open();
    return sheet;
}

void DetailLifecycle::endSheet() {
    RestartSheet* sheet = sheet_;
    sheet_ = nullptr;
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
}

} // namespace paneprobe
