/*
 * Decides whether launch opens the main window, asking the presence policy afresh at each step.
 * start() settles it at once, except for a login launch that shows a tray icon. That launch starts
 * a single-shot timer, traysChanged() can give up the wait, and graceEnded() asks the policy once
 * more before it emits openWindow.
 */
#include "app/shell/LaunchWindow.h"

#include <QTimer>

namespace paneprobe {

LaunchWindow::LaunchWindow(std::function<LifecyclePolicy()> presence, bool launchedAtLogin,
                           std::chrono::milliseconds grace, QObject* parent)
    : QObject(parent), presence_(std::move(presence)), launchedAtLogin_(launchedAtLogin), grace_(grace) {}

void LaunchWindow::start() {
    const LifecyclePolicy policy = presence_();
    if (!policy.opensWindowAtLaunch(launchedAtLogin_))
        return;
    // Only the missing tray host stands between this launch and a quiet one.
    if (launchedAtLogin_ && policy.showsMenuBarIcon) {
        waiting_ = true;
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &LaunchWindow::graceEnded);
        timer_->start(grace_);
        return;
    }
    emit openWindow();
}

void LaunchWindow::traysChanged() {
    // Waiting only ever starts at login, so the policy is asked as a login launch.
    if (waiting_ && !presence_().opensWindowAtLaunch(true))
        cancel();
}

void LaunchWindow::graceEnded() {
    if (!waiting_)
        return;
    // Waiting ends before the final check, so a traysChanged() that comes later leaves the
    // decision alone.
    cancel();
    if (presence_().opensWindowAtLaunch(true))
        emit openWindow();
}

void LaunchWindow::cancel() {
    waiting_ = false;
    // The QPointer turns null with the deleted timer, so a second cancel() deletes nothing.
    delete timer_;
}

} // namespace paneprobe
