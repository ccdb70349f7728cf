#pragma once

#include "core/AppSettings.h"
#include "core/WindowInfo.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace paneprobe {

class HighlightPanel;

// Shows one highlight briefly (for the window browser, the detail header and
// the self-test). A new flash moves the highlight to the new window and
// replaces the pending hide. Main thread only.
class HighlightFlasher : public QObject {
    Q_OBJECT
  public:
    // One per application, deleted with it.
    static HighlightFlasher& shared();

    // Outlines the window with the settings' colour and thickness and hides
    // the highlight `seconds` from now, replacing any hide still pending.
    void flash(const WindowInfo& window, const QString& name, const QIcon& icon, const AppSettings& settings,
               double seconds);
    // Cancels the pending hide and takes the highlight down at once.
    void hide();

    // The highlight being shown, if any.
    HighlightPanel* panel() const;
    bool hasPendingHide() const { return work_ != nullptr; }

  private:
    explicit HighlightFlasher(QObject* parent) : QObject(parent) {}
    void cancelWork();

    QPointer<HighlightPanel> panel_;
    QTimer* work_ = nullptr;
};

} // namespace paneprobe
