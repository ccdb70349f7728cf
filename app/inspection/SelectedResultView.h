#pragma once

#include "app/model/InspectionResult.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QSplitter;

namespace paneprobe {

class AppModel;
class DetailActionBar;
class DetailHeaderCard;
class DetailLifecycle;
class DetailPropertiesList;
class WindowDetailModel;

// The results screen while a candidate is picked: the window's detail
// around the candidate list, with a warning when other windows of its
// process share its exact rectangle.
class SelectedResultView : public QWidget {
    Q_OBJECT

  public:
    SelectedResultView(AppModel* model, WindowDetailModel* detail, const InspectionResult& result,
                       QWidget* candidates, QWidget* parent = nullptr);

    // The identical-bounds warnings for the window.
    static QStringList banners(const InspectionResult& result, std::uint32_t windowID);

    WindowDetailModel* detail() const { return detail_; }
    QSplitter* splitter() const { return splitter_; }
    DetailHeaderCard* header() const { return header_; }
    DetailPropertiesList* properties() const { return properties_; }
    DetailActionBar* actionBar() const { return actionBar_; }
    DetailLifecycle* lifecycle() const { return lifecycle_; }

  private:
    QPointer<WindowDetailModel> detail_;
    QSplitter* splitter_ = nullptr;
    DetailHeaderCard* header_ = nullptr;
    DetailPropertiesList* properties_ = nullptr;
    DetailActionBar* actionBar_ = nullptr;
    DetailLifecycle* lifecycle_ = nullptr;
};

// A warning line on an orange rounded background.
class Banner : public QWidget {
    Q_OBJECT

  public:
    explicit Banner(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

} // namespace paneprobe
