/*
 * Shows one inspection result as a toolbar, a candidate pane and a body. The body holds either a
 * SelectedResultView for the selected candidate or a split of the candidate pane and a
 * placeholder. The selection lives in the AppModel: list clicks write it, and
 * selectedCandidateIDChanged flows back through syncListSelection and showBody. The syncing_ flag
 * keeps programmatic list changes from being written back. Detail models come from a cache shared
 * through ResultDetails, so a rebuilt view reuses them. The candidate pane is moved, not rebuilt,
 * each time the body changes.
 */
#include "app/inspection/ResultsView.h"

#include "app/inspection/CandidateRow.h"
#include "app/inspection/CandidateSplit.h"
#include "app/inspection/ResultDetails.h"
#include "app/inspection/SelectedResultView.h"
#include "app/model/AppModel.h"
#include "app/services/DetailBuilder.h"
#include "app/services/Wording.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/MenuItems.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace paneprobe {
namespace {

// Item data role holding a row's candidate window id; the hidden-filter toggle row has none.
constexpr int kIDRole = Qt::UserRole + 1;

// Truncates toward zero: 12.9 gives "12" and -3.7 gives "-3".
QString truncated(double value) {
    return QString::number(static_cast<long long>(std::trunc(value)));
}

// Plain text, so window titles containing markup are shown as they are.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setWordWrap(true);
    TextStyles::apply(widget, font, color);
    return widget;
}

} // namespace

// cacheFor receives the moved-in result, so any earlier view of the same current result shares its
// detail models.
ResultsView::ResultsView(AppModel* model, InspectionResult result, QWidget* parent)
    : QWidget(parent), model_(model), result_(std::move(result)),
      cache_(ResultDetails::cacheFor(model, result_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding spacer pushes the actions to the toolbar's right end.
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    QAction* again =
        toolbar_->addAction(Symbols::icon(QStringLiteral("scope")), QStringLiteral("Inspect Again"));
    again->setToolTip(
        Wording::text(Wording::table().inspectAgainHelp, {Wording::keyText(Wording::inspectShortcut())}));
    // model_ is a pointer that may be null, and each handler checks it before use.
    connect(again, &QAction::triggered, this, [this] {
        if (model_)
            model_->startInspection(InspectionMode::interactive);
    });
    timed_ = new QToolButton(toolbar_);
    timed_->setText(QStringLiteral("Timed"));
    timed_->setIcon(Symbols::icon(QStringLiteral("timer")));
    timed_->setToolTip(QStringLiteral("Timed inspection"));
    timed_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    timed_->setPopupMode(QToolButton::InstantPopup);
    auto* delays = new QMenu(timed_);
    for (int delay : AppSettings::allowedDelays) {
        MenuItems::add(delays, QStringLiteral("In %1 Seconds").arg(delay), this, [this, delay] {
            if (model_)
                model_->startTimed(delay);
        });
    }
    timed_->setMenu(delays);
    toolbar_->addWidget(timed_);
    QAction* clear =
        toolbar_->addAction(Symbols::icon(QStringLiteral("xmark.circle")), QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Clear these results"));
    // Clearing the result leads InspectorView to replace this view with the landing page and
    // delete this one later.
    connect(clear, &QAction::triggered, this, [this] {
        if (model_)
            model_->setResult(std::nullopt);
    });
    layout->addWidget(toolbar_);

    // The candidate pane comes before the body because showBody moves it into whichever body
    // layout it builds.
    buildCandidatePane();
    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 1);

    if (model_) {
        // A selection change updates the list's highlight and then the body. Toggling hidden
        // candidates rebuilds the list.
        connect(model_, &AppModel::selectedCandidateIDChanged, this, [this] {
            syncListSelection();
            showBody();
        });
        connect(model_, &AppModel::showHiddenCandidatesChanged, this, &ResultsView::fillList);
    }
    // The first showBody always builds, because bodyBuilt_ starts false.
    fillList();
    showBody();
}

ResultsView::~ResultsView() {
    // The detail views observe the cached models, which may go with this
    // view; the views go first.
    delete body_;
    body_ = nullptr;
}

SelectedResultView* ResultsView::selectedView() const {
    return selectedView_;
}

// The id is looked up among all candidates, hidden ones included. The result is empty when there
// is no model, no selection, or an id outside this result.
std::optional<Candidate> ResultsView::selected() const {
    if (!model_ || !model_->selectedCandidateID())
        return std::nullopt;
    const std::uint32_t id = *model_->selectedCandidateID();
    const auto& all = result_.ranking.candidates;
    const auto it =
        std::find_if(all.begin(), all.end(), [id](const Candidate& c) { return c.window.id == id; });
    return it == all.end() ? std::nullopt : std::optional<Candidate>(*it);
}

// One detail model per window id, created on first request and kept in the shared cache for later
// views.
WindowDetailModel* ResultsView::detail(const Candidate& candidate) {
    if (WindowDetailModel* cached = cache_->find(candidate.window.id))
        return cached;
    return cache_->insert(candidate.window.id,
                          std::make_unique<WindowDetailModel>(candidate.window, result_.windows,
                                                              result_.ranking.candidates, result_.displays));
}

// For example, 3 candidates at (512.7, 300.2) from a timed capture read "3 under the pointer at
// X=512, Y=300 · timed at" followed by the capture time. The time is in the system locale's medium
// format.
QString ResultsView::summaryText(const InspectionResult& result) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(result.capturedAt.time_since_epoch()).count();
    const QLocale locale = QLocale::system();
    const QString time =
        locale.toString(QDateTime::fromMSecsSinceEpoch(ms).time(), DateFormatter::mediumTimeFormat(locale));
    return QStringLiteral("%1 under the pointer at X=%2, Y=%3 · %4 at %5")
        .arg(QString::number(result.ranking.candidates.size()), truncated(result.point.x),
             truncated(result.point.y),
             result.origin == InspectionResult::Origin::timed ? QStringLiteral("timed")
                                                              : QStringLiteral("pointed"),
             time);
}

// The singular form is used only for exactly one.
QString ResultsView::hiddenToggleText(std::int64_t hidden) {
    return hidden == 1 ? QStringLiteral("Show %1 window hidden by filters").arg(hidden)
                       : QStringLiteral("Show %1 windows hidden by filters").arg(hidden);
}

QString ResultsView::placeholderText(const InspectionResult& result) {
    return result.ranking.candidates.empty() ? QStringLiteral("No windows were found under the pointer.")
                                             : QStringLiteral("Select a window");
}

void ResultsView::buildCandidatePane() {
    candidates_ = new QWidget(this);
    candidates_->setObjectName(QStringLiteral("candidates"));
    auto* layout = new QVBoxLayout(candidates_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(candidates_);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 8);
    headerLayout->setSpacing(3);
    headerLayout->addWidget(label(QStringLiteral("Matching windows"), TextStyles::font(TextStyle::headline),
                                  palette().color(QPalette::WindowText), header));
    auto* summary = label(summaryText(result_), TextStyles::font(TextStyle::caption),
                          TextStyles::secondary(palette()), header);
    summary->setObjectName(QStringLiteral("summary"));
    headerLayout->addWidget(summary);
    layout->addWidget(header);

    list_ = new QListWidget(candidates_);
    list_->setObjectName(QStringLiteral("candidateList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows take the viewport's width and cut their titles to it.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setSpacing(2);
    // A light selection, so that the rows' tinted badges stay readable on it.
    list_->setPalette(BrowserChrome::lightSelection(list_->palette()));
    // syncing_ is set while fillList and syncListSelection change the list, so their selection
    // changes are not written back to the model.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (syncing_ || !model_)
            return;
        const auto items = list_->selectedItems();
        if (items.isEmpty()) {
            // A selected candidate that is not listed keeps its pane.
            if (selected() && !list_->property("listsSelection").toBool())
                return;
            model_->setSelectedCandidateID(std::nullopt);
        } else {
            // Single selection means at most one item; its id becomes the model's selection.
            model_->setSelectedCandidateID(items.first()->data(kIDRole).toUInt());
        }
    });
    // Rows follow the viewport's width; a click below the last row clears
    // the selection.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* footer =
        label(QStringLiteral("Bounds containing the point do not prove a window is visible or receives "
                             "clicks there."),
              TextStyles::font(TextStyle::caption), TextStyles::secondary(palette()), candidates_);
    footer->setContentsMargins(14, 8, 14, 8);
    layout->addWidget(footer);
}

bool ResultsView::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the list calls here while it is being destroyed, when
    // it is no longer a scroll area to ask for its viewport.
    if (event->type() == QEvent::Resize && watched == list_->viewport()) {
        // The rows are as wide as the viewport; on their own they only
        // follow it when it grows.
        list_->doItemsLayout();
        // Returning false lets the viewport handle the resize as usual.
        return false;
    }
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Presses on rows go on to the list. Presses that land between or below rows are swallowed,
    // and only those below the last row clear the selection.
    if (press && watched == list_->viewport() && model_) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!list_->itemAt(position)) {
            // The spacing around the rows belongs to them: a click there
            // would otherwise clear the selection too.
            if (belowLastRow(position))
                model_->setSelectedCandidateID(std::nullopt);
            // Consumed, so the list's own handling cannot clear the selection.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty list counts as below. The last row may be the hidden-filter toggle, which still counts
// as a row.
bool ResultsView::belowLastRow(const QPoint& position) const {
    return list_->count() == 0 ||
           position.y() > list_->visualItemRect(list_->item(list_->count() - 1)).bottom();
}

void ResultsView::fillList() {
    const bool showHidden = model_ && model_->showHiddenCandidates();
    const CandidateResult& ranking = result_.ranking;
    const auto suggested = ranking.suggested();
    // Set before clear, which itself changes the selection.
    syncing_ = true;
    list_->clear();
    // Reset because the toggle row is built again only when there are hidden candidates.
    hiddenToggle_ = nullptr;
    for (const Candidate& candidate : ranking.candidates) {
        if (candidate.hiddenByFilter && !showHidden)
            continue;
        auto* item = new QListWidgetItem(list_);
        item->setData(kIDRole, QVariant::fromValue(candidate.window.id));
        // The ranking's suggested candidate gets the marked row and a spoken text that says so.
        const bool isSuggested = suggested && suggested->window.id == candidate.window.id;
        item->setData(Qt::AccessibleTextRole, CandidateRow::spokenText(candidate, isSuggested));
        auto* row = new CandidateRow(candidate, isSuggested, list_);
        // No width of its own: the list makes each row as wide as its
        // viewport, and the row's title is cut to fit.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        list_->setItemWidget(item, row);
    }
    // The toggle row appears whenever at least one candidate is hidden, in both states; it is
    // checked while hidden ones are shown.
    if (const std::int64_t hidden = ranking.hiddenCount(); hidden >= 1) {
        auto* item = new QListWidgetItem(list_);
        // The arrow keys pass it by; its check box takes clicks itself.
        item->setFlags(Qt::NoItemFlags);
        item->setData(Qt::AccessibleTextRole, hiddenToggleText(hidden));
        hiddenToggle_ = new QCheckBox(hiddenToggleText(hidden), list_);
        hiddenToggle_->setObjectName(QStringLiteral("hiddenToggle"));
        hiddenToggle_->setFont(TextStyles::font(TextStyle::callout));
        hiddenToggle_->setChecked(showHidden);
        connect(hiddenToggle_, &QCheckBox::toggled, this, [this](bool on) {
            if (model_)
                model_->setShowHiddenCandidates(on);
        });
        // The check box's own height plus 8 pixels of breathing room.
        item->setSizeHint(hiddenToggle_->sizeHint() + QSize(0, 8));
        list_->setItemWidget(item, hiddenToggle_);
    }
    syncing_ = false;
    // The selection is restored after the rebuild. If the selected candidate is now filtered out,
    // no row matches and listsSelection becomes false.
    syncListSelection();
}

void ResultsView::syncListSelection() {
    syncing_ = true;
    const auto id = model_ ? model_->selectedCandidateID() : std::nullopt;
    bool listed = false;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Rows without an id, such as the toggle row, never match.
        const bool match = id && item->data(kIDRole).isValid() && item->data(kIDRole).toUInt() == *id;
        item->setSelected(match);
        if (match) {
            // Made current without touching the selection, so keyboard navigation continues from
            // the selected row.
            list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            list_->scrollToItem(item);
            listed = true;
        }
    }
    list_->setProperty("listsSelection", listed);
    syncing_ = false;
}

void ResultsView::showBody() {
    const auto candidate = selected();
    const std::optional<std::uint32_t> id =
        candidate ? std::optional<std::uint32_t>(candidate->window.id) : std::nullopt;
    // The same candidate, or still none, keeps the current body.
    if (bodyBuilt_ && id == shownID_)
        return;
    bodyBuilt_ = true;
    shownID_ = id;

    // The candidate pane moves from the old body to the new one; the list
    // keeps the focus, so the arrow keys go on walking it.
    const bool listHadFocus = list_->hasFocus();
    // The pane is taken out of the old body before that body's widgets are scheduled for deletion,
    // so it does not go with them.
    candidates_->hide();
    candidates_->setParent(this);
    QLayout* layout = body_->layout();
    // The old view goes later: this can run from its own handlers, while its
    // menu is open.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    selectedView_ = nullptr;
    placeholder_ = nullptr;

    // The selected view is handed the candidate pane to place itself. Without a selection, the
    // pane sits in a split beside the placeholder.
    if (candidate) {
        selectedView_ = new SelectedResultView(model_, detail(*candidate), result_, candidates_, body_);
        layout->addWidget(selectedView_);
    } else {
        auto* placeholder =
            BrowserChrome::makePlaceholder(QStringLiteral("scope"), placeholderText(result_), body_);
        // Candidate list widths in pixels: at least 280, ideally 320, at most 420, with at least
        // 360 for the placeholder pane.
        const CandidateSplitWidths widths{
            .listMinimum = 280, .listIdeal = 320, .listMaximum = 420, .paneMinimum = 360};
        placeholder_ = placeholder;
        layout->addWidget(makeCandidateSplit(candidates_, placeholder, widths, body_));
    }
    // Focus is given back to the list because moving the pane between parents can take it away.
    if (listHadFocus)
        list_->setFocus(Qt::OtherFocusReason);
}

} // namespace paneprobe
