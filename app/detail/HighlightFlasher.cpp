/*
 * Keeps a single on-screen highlight panel and a single-shot timer that takes it down. Each flash
 * creates the panel on first use and redraws it over the new window. It then discards any old
 * timer and starts a fresh one. As a result, at most one hide is pending. hide tears down both the
 * timer and the panel.
 */
#include "app/detail/HighlightFlasher.h"

#include "app/detail/OverlayPanel.h"
#include "app/ui/Brand.h"
#include "app/ui/QtText.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace paneprobe {

HighlightFlasher& HighlightFlasher::shared() {
    // QPointer becomes null if the instance is deleted, so a later call builds a new one instead
    // of returning a dangling reference.
    static QPointer<HighlightFlasher> instance;
    if (!instance) {
        instance = new HighlightFlasher(QCoreApplication::instance());
    }
    return *instance;
}

HighlightPanel* HighlightFlasher::panel() const {
    return panel_;
}

void HighlightFlasher::flash(const WindowInfo& window, const QString& name, const QIcon& icon,
                             const AppSettings& settings, double seconds) {
    if (!panel_) {
        panel_ = new HighlightPanel;
    }
    panel_->show(window.bounds, shownText(name), QString::fromStdString(window.bounds.sizeText()), icon,
                 Brand::highlight(settings.highlightColor), settings.highlightThickness);
    cancelWork();
    // Scheduled even when the window had no room on screen.
    work_ = new QTimer(this);
    work_->setSingleShot(true);
    // For example, 1.5 seconds gives 1500 ms. Negative, NaN or infinite values give 0, so the
    // panel hides on the next timer pass. The cap keeps the value within int milliseconds.
    const double milliseconds = std::isfinite(seconds) ? std::max(seconds, 0.0) * 1000.0 : 0.0;
    work_->setInterval(std::chrono::milliseconds(std::llround(std::min(milliseconds, 2147483647.0))));
    connect(work_, &QTimer::timeout, this, &HighlightFlasher::hide);
    work_->start();
}

void HighlightFlasher::cancelWork() {
    if (work_) {
        work_->stop();
        // The timer is deleted later rather than at once, because cancelWork can run inside that
        // same timer's timeout through hide.
        work_->deleteLater();
        work_ = nullptr;
    }
}

void HighlightFlasher::hide() {
    cancelWork();
    if (panel_) {
        panel_->closePanel();
        // Clearing the pointer makes the next flash create a new panel.
        panel_ = nullptr;
    }
}

} // namespace paneprobe
