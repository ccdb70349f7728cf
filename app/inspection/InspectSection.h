#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace paneprobe {

class AppModel;

// The Inspect section: the landing page while there is no result, else one
// results screen per result (a new result gets a new screen with its own
// detail models; clearing the result drops them).
class InspectSection : public QWidget {
    Q_OBJECT

public:
    using LandingFactory = std::function<QWidget*(AppModel& model, QWidget* parent)>;

    InspectSection(AppModel& model, LandingFactory landing, QWidget* parent = nullptr);

    // The page shown: the landing page or a ResultsView.
    QWidget* page() const { return page_; }

private:
    void update();

    AppModel& model_;
    LandingFactory landing_;
    QPointer<QWidget> page_;
    // The result the page shows; null for the landing page.
    QUuid shown_;
    bool built_ = false;
};

} // namespace paneprobe
