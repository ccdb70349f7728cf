#pragma once

#include "core/CandidateRanker.h"
#include "core/Rect.h"
#include "core/WindowClassifier.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace paneprobe {

// What the floating information panel shows; the inspection sets it on
// every render. Each assignment notifies.
class InspectionHUDModel : public QObject {
    Q_OBJECT
  public:
    explicit InspectionHUDModel(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<Candidate>& candidates() const { return candidates_; }
    const std::optional<std::uint32_t>& selectedID() const { return selectedID_; }
    std::int64_t hiddenCount() const { return hiddenCount_; }
    const Point& point() const { return point_; }

    void setCandidates(std::vector<Candidate> candidates);
    void setSelectedID(std::optional<std::uint32_t> selectedID);
    void setHiddenCount(std::int64_t hiddenCount);
    void setPoint(Point point);

  signals:
    void candidatesChanged();
    void selectedIDChanged();
    void hiddenCountChanged();
    void pointChanged();

  private:
    std::vector<Candidate> candidates_;
    std::optional<std::uint32_t> selectedID_;
    std::int64_t hiddenCount_ = 0;
    Point point_;
};

// The information panel's content: a count and the point, up to six
// candidates with the selected one marked, how many more there are and how
// many the filters hide, and the keys.
class InspectionInfoView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 330;
    static constexpr std::size_t maxRows = 6;

    explicit InspectionInfoView(InspectionHUDModel* model, QWidget* parent = nullptr);

    // Every text of the panel, built from the model.
    struct Row {
        std::uint32_t windowID = 0;
        QString symbol;
        QString title;
        QString subtitle;
        bool selected = false;
    };
    struct Content {
        QString count;
        QString coordinates;
        std::vector<Row> rows;
        std::optional<QString> more;
        std::optional<QString> hidden;
        QString hint;
    };
    static Content content(const InspectionHUDModel& model);
    // The font of the pointer's coordinates, with digits all as wide.
    static QFont coordinatesFont();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<InspectionHUDModel> model_;
};

// Where the information panel goes: right of and below the pointer, flipped
// to the left near the right edge and above near the bottom, and kept 4
// points inside the area (the top and left edges win when it does not fit).
// Qt's top-left coordinates.
QRect infoPanelFrame(const QPoint& mouse, const QSize& size, const QRect& area);

} // namespace paneprobe
