#pragma once

#include "core/LifecyclePolicy.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTimer;

namespace paneprobe {

// Whether the main window opens at launch. A login launch whose tray icon
// has no tray host yet waits a short while for one, since panels often start
// a moment after the autostart entries; the window opens only when none has
// come by then.
class LaunchWindow : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds loginGrace{5000};

    // `presence` answers the presence policy as it is at the moment.
    LaunchWindow(std::function<LifecyclePolicy()> presence, bool launchedAtLogin,
                 std::chrono::milliseconds grace = loginGrace, QObject* parent = nullptr);

    // Decides at once when it can, else starts waiting.
    void start();
    // A tray host came or went: a waiting launch that now starts quietly
    // stops waiting.
    void traysChanged();
    // The grace period is over: a waiting launch opens the window unless a
    // tray icon shows by now.
    void graceEnded();
    // The window was opened another way: nothing is left to decide.
    void cancel();

    bool isWaiting() const { return waiting_; }

  signals:
    void openWindow();

  private:
    std::function<LifecyclePolicy()> presence_;
    bool launchedAtLogin_;
    std::chrono::milliseconds grace_;
    bool waiting_ = false;
    QPointer<QTimer> timer_;
};

} // namespace paneprobe
