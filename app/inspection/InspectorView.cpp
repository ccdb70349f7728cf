/*
 * Swaps the Inspect section's one child between a landing page and a results view as the model's
 * result changes. The constructor connects resultChanged to showContent and calls it once, so a
 * view exists from the start. showContent compares the current result's id with the one last shown
 * and rebuilds only when they differ.
 */
#include "app/inspection/InspectorView.h"

#include "app/inspection/LandingView.h"
#include "app/inspection/ResultsView.h"
#include "app/model/AppModel.h"

#include <QVBoxLayout>

namespace paneprobe {

InspectorView::InspectorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::resultChanged, this, &InspectorView::showContent);
    showContent();
}

void InspectorView::showContent() {
    const auto& result = model_.result();
    // With no result the wanted id is the null id, which is also what shown_ holds for the landing
    // page, so repeated empty results keep the same landing view.
    const QUuid wanted = result ? result->id : QUuid();
    if (content_ && wanted == shown_) {
        return;
    }
    // The old view may be the one whose button cleared the result.
    if (content_) {
        // It no longer follows the model.
        QObject::disconnect(&model_, nullptr, content_, nullptr);
        content_->hide();
        content_->deleteLater();
    }
    shown_ = wanted;
    // The old view, if any, is only scheduled for deletion above; the new one is added to the same
    // layout, which holds one live view at a time.
    content_ = result ? static_cast<QWidget*>(new ResultsView(&model_, *result, this))
                      : static_cast<QWidget*>(new LandingView(model_, this));
    layout_->addWidget(content_);
}

} // namespace paneprobe
