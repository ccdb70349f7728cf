#pragma once

#include "app/inspection/DetailCache.h"
#include "app/model/InspectionResult.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QListWidget;
class QToolBar;
class QToolButton;

namespace paneprobe {

class AppModel;
class SelectedResultView;

// What an inspection found: every window under the point, front to back,
// with the suggested one marked, and the picked window's detail. One view per
// result; its detail models belong to the result (ResultDetails), so a view
// built again for the same result shows the same models.
class ResultsView : public QWidget {
    Q_OBJECT

  public:
    ResultsView(AppModel* model, InspectionResult result, QWidget* parent = nullptr);
    ~ResultsView() override;

    const InspectionResult& result() const { return result_; }
    // The candidate (hidden ones included) that the selection names.
    std::optional<Candidate> selected() const;
    // The one model of the candidate's window, made on first use.
    WindowDetailModel* detail(const Candidate& candidate);
    const DetailCache& cache() const { return *cache_; }

    // The candidate pane: header, list, hidden toggle, footer.
    QWidget* candidates() const { return candidates_; }
    QListWidget* candidateList() const { return list_; }
    // Present while the ranking hides candidates.
    QCheckBox* hiddenToggle() const { return hiddenToggle_; }
    SelectedResultView* selectedView() const;
    QWidget* placeholder() const { return placeholder_; }
    QToolBar* toolbar() const { return toolbar_; }
    QToolButton* timedButton() const { return timed_; }

    // "<n> under the pointer at X=<x>, Y=<y> · <how> at <time>".
    static QString summaryText(const InspectionResult& result);
    static QString hiddenToggleText(std::int64_t hidden);
    static QString placeholderText(const InspectionResult& result);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildCandidatePane();
    void fillList();
    void showBody();
    void syncListSelection();
    // Under the last row of the list, where a click clears the selection.
    bool belowLastRow(const QPoint& position) const;

    QPointer<AppModel> model_;
    const InspectionResult result_;
    // Shared with the result's ResultDetails while the result stands.
    std::shared_ptr<DetailCache> cache_;
    QToolBar* toolbar_ = nullptr;
    QToolButton* timed_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* candidates_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* hiddenToggle_ = nullptr;
    QPointer<SelectedResultView> selectedView_;
    QPointer<QWidget> placeholder_;
    // The window id the body shows; none for the placeholder.
    std::optional<std::uint32_t> shownID_;
    bool bodyBuilt_ = false;
    bool syncing_ = false;
};

} // namespace paneprobe
