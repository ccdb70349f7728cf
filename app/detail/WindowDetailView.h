#pragma once

#include <QPointer>
#include <QWidget>

namespace paneprobe {

class AppModel;
class DetailActionBar;
class DetailHeaderCard;
class DetailLifecycle;
class DetailPropertiesList;
class WindowDetailModel;

// The detail pane of one window in the browsers: header card, properties
// and action bar over one model.
class WindowDetailView : public QWidget {
    Q_OBJECT

  public:
    WindowDetailView(WindowDetailModel* model, AppModel* app, QWidget* parent = nullptr);

    WindowDetailModel* model() const;
    // Shows another model of the same window in place; a shown pane loads it.
    void setModel(WindowDetailModel* model);

    DetailHeaderCard* header() const { return header_; }
    DetailPropertiesList* properties() const { return properties_; }
    DetailActionBar* actionBar() const { return actionBar_; }
    DetailLifecycle* lifecycle() const { return lifecycle_; }

  private:
    QPointer<AppModel> app_;
    DetailHeaderCard* header_ = nullptr;
    DetailPropertiesList* properties_ = nullptr;
    DetailActionBar* actionBar_ = nullptr;
    DetailLifecycle* lifecycle_ = nullptr;
};

} // namespace paneprobe
