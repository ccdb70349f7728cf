#pragma once

#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace paneprobe {

class AppModel;

// The Inspect section: the landing page until there is a result, then the
// results for it; every new result gets a fresh view.
class InspectorView : public QWidget {
    Q_OBJECT
  public:
    explicit InspectorView(AppModel& model, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

  private:
    void showContent();

    AppModel& model_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    // The result the content shows; null for the landing page.
    QUuid shown_;
};

} // namespace paneprobe
