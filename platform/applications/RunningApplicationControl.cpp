// The requests an application record makes of its process: quit, force quit
// and activation.
#include "platform/applications/RunningApplication.h"

#include "platform/process/ProcessHandle.h"
#include "platform/x11/XRequests.h"

#include <memory>

namespace paneprobe {

bool RunningApplication::terminate() const {
    if (windows_.empty() || isTerminated())
        return false;
    XConnection& connection = XConnection::forThisThread();
    const auto takes = XRequests::takesDeleteWindow(windows_, connection);
    bool asked = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (takes[i] && XRequests::sendDeleteWindow(windows_[i], connection))
            asked = true;
    }
    return asked;
}

bool RunningApplication::forceTerminate() const {
    // The record may be older than the process now holding its pid; never
    // signal that one. The handle is taken first: if the check then finds
    // the recorded process, the handle is on it, and a later pid reuse
    // cannot redirect the signal.
    auto handle = ProcessHandle::open(pid_);
    if (!handle || isTerminated())
        return false;
    return handle->forceKill() == 0;
}

bool RunningApplication::activate() const {
    if (windows_.empty() || isTerminated())
        return false;
    XConnection& connection = XConnection::forThisThread();
    const xcb_window_t front = windows_.front();
    if (XRequests::hasWindowManager(connection))
        return XRequests::requestActivation(front, connection);
    return XRequests::raiseAndFocus(front, connection);
}

} // namespace paneprobe
