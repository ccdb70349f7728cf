#include "app/inspection/InspectorView.h"

#include "app/inspection/LandingView.h"
#include "app/shell/AppModel.h"
#include "app/shell/Symbols.h"
#include "app/shell/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {

ResultsPlaceholder::ResultsPlaceholder(const InspectionResult& result, QWidget* parent) : QWidget(parent) {
    const QColor secondary = TextStyles::secondary(palette());
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("scope"), 44, secondary, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(summary(result), this);
    heading->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(symbol);
    layout->addSpacing(8);
    layout->addWidget(heading);
    layout->addStretch(1);
}

QString ResultsPlaceholder::summary(const InspectionResult& result) {
    const auto& candidates = result.ranking.candidates;
    const auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
        return result.selectedID && candidate.window.id == *result.selectedID;
    });
    if (chosen == candidates.end()) {
        return QStringLiteral("No window under the pointer");
    }
    const WindowInfo& window = chosen->window;
    const QString owner = window.ownerName ? QString::fromStdString(*window.ownerName)
                                           : QStringLiteral("PID %1").arg(window.ownerPID);
    return QStringLiteral("%1 · window %2").arg(owner).arg(window.id);
}

InspectorView::InspectorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::resultChanged, this, &InspectorView::showContent);
    showContent();
}

void InspectorView::showContent() {
    const auto& result = model_.result();
    const QUuid wanted = result ? result->id : QUuid();
    if (content_ && wanted == shown_) {
        return;
    }
    // The old view may be the one whose button cleared the result.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    shown_ = wanted;
    content_ = result ? static_cast<QWidget*>(new ResultsPlaceholder(*result, this))
                      : static_cast<QWidget*>(new LandingView(model_, this));
    layout_->addWidget(content_);
}

} // namespace paneprobe
