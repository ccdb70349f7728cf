#pragma once

#include "platform/applications/RunningApplication.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace paneprobe {

class ApplicationDelegate;

// The shared application object over QApplication: its delegate, the event
// loop, termination, reopening and the activation policy. Main thread only;
// a QApplication must exist.
//
// The activation policy decides whether our windows show in the taskbar:
// regular windows do, accessory ones skip the taskbar and the pager.
class Application : public QObject {
    Q_OBJECT

  public:
    static Application& shared();

    // Held weakly: whoever sets the delegate keeps it alive.
    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationDelegate* delegate() const { return delegate_; }

    // Calls the delegate's will- and did-finish-launching at the start of the
    // loop, then runs the loop until the application terminates.
    int run();
    // Ends the event loop; the delegate hears applicationWillTerminate first.
    void terminate();
    // A signal asked the program to end: terminates with the exit status the
    // delegate names.
    void interrupt(int signalNumber);
    // What a click on a running application's launcher does.
    void reopen();

    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy);

    // Visible top-level windows of ours that the window manager manages
    // (menus, tooltips and the tray icon's window excluded).
    static QList<QWidget*> visibleWindows();

  signals:
    void terminationRequested();

  private:
    Application();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void lastWindowClosed();
    void aboutToQuit();

    ApplicationDelegate* delegate_ = nullptr;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    bool terminated_ = false;
    // What run() returns when the loop ended normally.
    int exitStatus_ = 0;
};

} // namespace paneprobe
