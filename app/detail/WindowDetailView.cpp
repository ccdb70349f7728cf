#include "app/detail/WindowDetailView.h"

#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"

#include <QVBoxLayout>

namespace paneprobe {

WindowDetailView::WindowDetailView(WindowDetailModel* model, AppModel* app, QWidget* parent)
    : QWidget(parent), app_(app) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    build(model);
    lifecycle_ = new DetailLifecycle(this, model, app);
}

WindowDetailModel* WindowDetailView::model() const {
    return lifecycle_->model();
}

void WindowDetailView::setModel(WindowDetailModel* model) {
    if (model == lifecycle_->model())
        return;
    build(model);
    lifecycle_->setModel(model);
}

void WindowDetailView::build(WindowDetailModel* model) {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    header_ = new DetailHeaderCard(model, app_, this);
    properties_ = new DetailPropertiesList(model, app_, this);
    actionBar_ = new DetailActionBar(model, app_, this);
    layout_->addWidget(padded(header_, 14, this));
    layout_->addWidget(makeDivider(this));
    layout_->addWidget(properties_, 1);
    layout_->addWidget(makeDivider(this));
    layout_->addWidget(padded(actionBar_, 12, this));
}

} // namespace paneprobe
