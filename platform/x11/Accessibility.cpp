/*
 * Answers Accessibility element calls from the shared X connection. An application element lists
 * the managed client windows whose reported pid matches its own, and wraps each window as a window
 * element holding a snapshot of that client. A window element answers its role, title and geometry
 * from that snapshot. It hands out a close-button element that shares the same snapshot. Pressing
 * that button checks WM_DELETE_WINDOW afresh, then asks either the window manager or the window
 * itself to close. Every failure comes back as an AXError number rather than an exception.
 */
#include "platform/x11/Accessibility.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XRequests.h"

#include <cerrno>
#include <signal.h>

namespace paneprobe {

namespace {

AXAttributeRead success(AXAttributeValue value) {
    return {AXError::success, std::move(value)};
}
AXAttributeRead failure(AXError error) {
    return {error, std::nullopt};
}

// Any error other than ESRCH, such as EPERM for another user's process, still means the process
// exists.
bool processExists(std::int32_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

std::optional<Point> AXValue::point() const {
    if (type_ != Type::cgPoint) {
        return std::nullopt;
    }
    return Point{a_, b_};
}

std::optional<Size> AXValue::size() const {
    if (type_ != Type::cgSize) {
        return std::nullopt;
    }
    return Size{a_, b_};
}

AXUIElement AXUIElement::createApplication(std::int32_t pid) {
    return AXUIElement(Kind::application, pid, nullptr);
}

AXError AXUIElement::setMessagingTimeout(float seconds) const {
    return seconds >= 0 ? AXError::success : AXError::illegalArgument;
}

bool AXUIElement::operator==(const AXUIElement& other) const {
    if (kind_ != other.kind_ || pid_ != other.pid_) {
        return false;
    }
    // Only window and close-button elements reach the second test, and their client_ is never
    // null; they match by window id.
    return kind_ == Kind::application || client_->window == other.client_->window;
}

AXAttributeRead AXUIElement::windows() const {
    // Negative pids are refused with illegalArgument.
    if (pid_ < 0) {
        return failure(AXError::illegalArgument);
    }
    XConnection& connection = XConnection::shared();
    // A vanished process fails with cannotComplete instead of giving an empty list.
    if (!connection.isConnected() || (pid_ > 0 && !processExists(pid_))) {
        return failure(AXError::cannotComplete);
    }
    // Pid 0 stands for the windows whose owner is not reported.
    std::vector<AXUIElement> elements;
    for (ClientWindow& client : X11Clients::managedClientWindows(connection)) {
        // For pid 0, only clients whose pid is 0 match.
        if (pid_ > 0 ? client.pid == pid_ : !client.pid) {
            // Each element takes its client by move, so every element holds its own snapshot.
            elements.push_back(
                AXUIElement(Kind::window, pid_, std::make_shared<const ClientWindow>(std::move(client))));
        }
    }
    return success(std::move(elements));
}

AXAttributeRead AXUIElement::copyAttributeValue(std::string_view attribute) const {
    switch (kind_) {
    case Kind::application:
        if (attribute == kAXRoleAttribute) {
            return success(std::string(kAXApplicationRole));
        }
        if (attribute == kAXWindowsAttribute) {
            return windows();
        }
        break;
    case Kind::window:
        if (attribute == kAXRoleAttribute) {
            return success(std::string(kAXWindowRole));
        }
        if (attribute == kAXTitleAttribute) {
            return client_->title ? success(*client_->title) : failure(AXError::noValue);
        }
        if (attribute == kAXPositionAttribute) {
            return success(AXValue::create(client_->frame.standardized().origin));
        }
        if (attribute == kAXSizeAttribute) {
            return success(AXValue::create(client_->frame.standardized().size));
        }
        if (attribute == kAXCloseButtonAttribute) {
            // The close button exists only when the snapshot listed WM_DELETE_WINDOW.
            if (!client_->acceptsDelete) {
                return failure(AXError::noValue);
            }
            // The button shares the window's snapshot, so it compares and presses by the same
            // window id.
            return success(AXUIElement(Kind::closeButton, pid_, client_));
        }
        break;
    case Kind::closeButton:
        if (attribute == kAXRoleAttribute) {
            return success(std::string(kAXButtonRole));
        }
        break;
    }
    return failure(AXError::attributeUnsupported);
}

AXError AXUIElement::performAction(std::string_view action) const {
    if (kind_ != Kind::closeButton || action != kAXPressAction) {
        return AXError::actionUnsupported;
    }
    XConnection& connection = XConnection::shared();
    if (!connection.isConnected()) {
        return AXError::cannotComplete;
    }
    // The window may have gone, or dropped the protocol, since it was listed;
    // openbox would kill a client that cannot take the close message.
    const xcb_window_t window = client_->window;
    // One answer comes back per window asked about; front is the answer for this window.
    if (!XRequests::takesDeleteWindow({window}, connection).front()) {
        return AXError::invalidUIElement;
    }
    // With a window manager running, the close request goes through it; without one,
    // WM_DELETE_WINDOW is sent to the window directly.
    const bool sent = XRequests::hasWindowManager(connection)
                          ? XRequests::requestClose(window, connection)
                          : XRequests::sendDeleteWindow(window, connection);
    return sent ? AXError::success : AXError::cannotComplete;
}

namespace Accessibility {

// There is no permission to check, so the answer is always true.
bool isProcessTrusted() {
    return true;
}

} // namespace Accessibility

} // namespace paneprobe
