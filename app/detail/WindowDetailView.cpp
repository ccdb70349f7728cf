/*
 * Stacks a header card, a properties list and an action bar, split by dividers, over one
 * WindowDetailModel, with a DetailLifecycle beside them that keeps the current model. Swapping the
 * model hands it to each part in place rather than building a new pane.
 */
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new DetailHeaderCard(model, app_, this);
    properties_ = new DetailPropertiesList(model, app_, this);
    actionBar_ = new DetailActionBar(model, app_, this);
    layout->addWidget(padded(header_, 14, this));
    layout->addWidget(makeDivider(this));
    // Stretch factor 1: the list takes any extra height, while the padded header and action bar
    // keep theirs.
    layout->addWidget(properties_, 1);
    layout->addWidget(makeDivider(this));
    layout->addWidget(padded(actionBar_, 12, this));
    lifecycle_ = new DetailLifecycle(this, model, app);
}

// The view keeps no model of its own; the lifecycle's is the one in use.
WindowDetailModel* WindowDetailView::model() const {
    return lifecycle_->model();
}

void WindowDetailView::setModel(WindowDetailModel* model) {
    // The same model again changes nothing, so no part is reset.
    if (model == lifecycle_->model())
        return;
    // The pane stays what it is, with its selection, scroll position, open
    // menus and tooltips; only what it shows changes.
    header_->setModel(model);
    properties_->setDetailModel(model);
    actionBar_->setModel(model);
    lifecycle_->setModel(model);
}

} // namespace paneprobe
