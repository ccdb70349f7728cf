// The requests an application record makes of its process: quit, force quit
// and activation.
#include "platform/RunningApplication.h"

#include "platform/XRequests.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <memory>

namespace paneprobe {

namespace {

// XCB connections are not shared between threads that wait for replies.
XConnection& connectionOfThisThread()
{
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return XConnection::shared();
    thread_local std::unique_ptr<XConnection> own;
    if (!own || !own->isConnected())
        own = XConnection::open();
    return *own;
}

} // namespace

bool RunningApplication::terminate() const
{
    if (windows_.empty() || isTerminated())
        return false;
    XConnection& connection = connectionOfThisThread();
    const auto takes = XRequests::takesDeleteWindow(windows_, connection);
    bool asked = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (takes[i] && XRequests::sendDeleteWindow(windows_[i], connection))
            asked = true;
    }
    return asked;
}

bool RunningApplication::forceTerminate() const
{
    // The record may be older than the process now holding its pid; never
    // signal that one.
    if (pid_ <= 0 || isTerminated())
        return false;
    return kill(pid_, SIGKILL) == 0;
}

bool RunningApplication::activate() const
{
    if (windows_.empty() || isTerminated())
        return false;
    XConnection& connection = connectionOfThisThread();
    const xcb_window_t front = windows_.front();
    if (XRequests::hasWindowManager(connection))
        return XRequests::requestActivation(front, connection);
    return XRequests::raiseAndFocus(front, connection);
}

} // namespace paneprobe
