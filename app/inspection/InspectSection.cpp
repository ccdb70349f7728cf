#include "app/inspection/InspectSection.h"

#include "app/inspection/ResultsView.h"
#include "app/shell/AppModel.h"

#include <QVBoxLayout>

namespace paneprobe {

InspectSection::InspectSection(AppModel& model, LandingFactory landing, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , landing_(std::move(landing))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::resultChanged, this, &InspectSection::update);
    update();
}

void InspectSection::update()
{
    const auto& result = model_.result();
    const QUuid id = result ? result->id : QUuid();
    if (built_ && id == shown_)
        return;
    built_ = true;
    shown_ = id;
    // The old page may be the sender (its "Clear"): it goes once control
    // has left it.
    if (page_) {
        // It no longer follows the model.
        QObject::disconnect(&model_, nullptr, page_, nullptr);
        page_->hide();
        page_->deleteLater();
    }
    page_ = result ? new ResultsView(&model_, *result, this) : landing_(model_, this);
    layout()->addWidget(page_);
}

} // namespace paneprobe
