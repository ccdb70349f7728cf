#include "app/shell/Application.h"

#include "app/shell/ApplicationDelegate.h"
#include "platform/x11/XRequests.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>
#include <QWindow>

namespace paneprobe {

namespace {

// A window the window manager manages. The tray icon's window is a plain
// window too, but one that bypasses the manager to be embedded in the tray.
bool isOurWindow(const QWidget* widget) {
    if (!widget || !widget->isWindow() || widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void applyPolicy(QWidget* window, ActivationPolicy policy, bool mapped) {
    if (!onX11() || !window->windowHandle())
        return;
    XRequests::setSkipsTaskbar(static_cast<xcb_window_t>(window->winId()),
                               policy != ActivationPolicy::regular, mapped);
}

} // namespace

Application& Application::shared() {
    static Application* application = new Application();
    return *application;
}

Application::Application() : QObject(QCoreApplication::instance()) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &Application::lastWindowClosed);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::aboutToQuit);
    // Windows take the taskbar presence of the policy before they map.
    qApp->installEventFilter(this);
    // A desktop that restores sessions would start Paneprobe again at every
    // login, without the login item's marker, so its window would open each
    // time: Paneprobe starts at login only through its login item.
    connect(qGuiApp, &QGuiApplication::saveStateRequest, this,
            [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
}

int Application::run() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (delegate_)
                delegate_->applicationWillFinishLaunching();
            if (delegate_)
                delegate_->applicationDidFinishLaunching();
        },
        Qt::QueuedConnection);
    const int status = QApplication::exec();
    return status != 0 ? status : exitStatus_;
}

void Application::terminate() {
    emit terminationRequested();
    QCoreApplication::quit();
}

void Application::interrupt(int signalNumber) {
    if (delegate_)
        exitStatus_ = delegate_->applicationWasInterrupted(signalNumber);
    terminate();
}

void Application::reopen() {
    if (delegate_)
        delegate_->applicationShouldHandleReopen(!visibleWindows().isEmpty());
}

void Application::setActivationPolicy(ActivationPolicy policy) {
    if (policy == policy_)
        return;
    policy_ = policy;
    // Hidden windows take it when they are shown again.
    for (QWidget* window : visibleWindows())
        applyPolicy(window, policy_, true);
}

QList<QWidget*> Application::visibleWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isOurWindow(widget) && widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // A top-level widget's own Show comes after its native window exists and
    // before it is mapped; a spontaneous one reports a window already mapped.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isOurWindow(widget))
            applyPolicy(widget, policy_, false);
    }
    return QObject::eventFilter(watched, event);
}

void Application::lastWindowClosed() {
    if (delegate_ && delegate_->applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}

void Application::aboutToQuit() {
    if (terminated_)
        return;
    terminated_ = true;
    if (delegate_)
        delegate_->applicationWillTerminate();
}

} // namespace paneprobe
