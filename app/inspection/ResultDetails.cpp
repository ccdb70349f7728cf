/*
 * Hands out detail caches keyed by inspection result, keeping one on the application model while
 * its result is current. cacheFor finds or creates the ResultDetails child of the model and
 * replaces its cache when the result id differs. resultChanged drops the cache once another
 * result, or none, stands.
 */
#include "app/inspection/ResultDetails.h"

#include "app/model/AppModel.h"

namespace paneprobe {

ResultDetails::ResultDetails(AppModel& model) : QObject(&model), model_(model) {
    connect(&model_, &AppModel::resultChanged, this, &ResultDetails::dropUnlessCurrent);
}

std::shared_ptr<DetailCache> ResultDetails::cacheFor(AppModel* model, const InspectionResult& result) {
    // No model, no current result, or a different one: a fresh cache that nothing else shares.
    if (!model || !model->result() || model->result()->id != result.id)
        return std::make_shared<DetailCache>();
    auto* kept = model->findChild<ResultDetails*>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept)
        kept = new ResultDetails(*model);
    if (!kept->cache_ || kept->resultID_ != result.id) {
        kept->resultID_ = result.id;
        kept->cache_ = std::make_shared<DetailCache>();
    }
    return kept->cache_;
}

void ResultDetails::dropUnlessCurrent() {
    // The same result assigned again keeps its models.
    const auto& result = model_.result();
    if (result && result->id == resultID_)
        return;
    resultID_ = QUuid();
    cache_.reset();
}

} // namespace paneprobe
