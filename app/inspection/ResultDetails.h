#pragma once

#include "app/inspection/DetailCache.h"
#include "app/model/InspectionResult.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace paneprobe {

class AppModel;

// Keeps the detail models of the application model's current inspection
// result for as long as that result stands, so that a results view built
// again (after another section was shown) shows the same models with what
// they have loaded and reported. Lives as a child of the application model;
// the models go once the result is cleared or replaced and no view shows
// them any more.
class ResultDetails : public QObject {
    Q_OBJECT

  public:
    // The detail cache of this result: the kept one while it is the model's
    // current result; otherwise one of the caller's alone.
    static std::shared_ptr<DetailCache> cacheFor(AppModel* model, const InspectionResult& result);

  private:
    explicit ResultDetails(AppModel& model);
    void dropUnlessCurrent();

    AppModel& model_;
    QUuid resultID_;
    std::shared_ptr<DetailCache> cache_;
};

} // namespace paneprobe
