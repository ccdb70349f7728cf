/*
 * Turns raw events from one screen's overlay window into inspection commands. The window's
 * callback calls handle, which shifts root coordinates into the global space by subtracting
 * origin_ and sends pointer and button events to ShieldView, or keys to keyDown. ShieldView looks
 * up the inspection through the panel's weak session pointer on every event, so once the session
 * has gone or closePanel has cleared it, events reach nothing.
 */
#include "app/inspection/ShieldPanel.h"

#include "app/inspection/InspectionSession.h"
#include "platform/x11/XKeyboard.h"

#include <cmath>

namespace paneprobe {

void ShieldView::mouseMoved(const Point& location) {
    if (auto session = this->session()) {
        session->pointerMoved(location);
    }
}

void ShieldView::mouseDown() {
    if (auto session = this->session()) {
        session->confirm();
    }
}

void ShieldView::rightMouseDown() {
    if (auto session = this->session()) {
        session->cancel();
    }
}

// Deltas within ±0.5 are ignored, which is what makes the sideways buttons' 0.0 do nothing; wheel
// up (1.0) cycles by −1, wheel down (−1.0) by +1.
void ShieldView::scrollWheel(double deltaY) {
    if (std::abs(deltaY) <= 0.5) {
        return;
    }
    if (auto session = this->session()) {
        session->cycle(deltaY < 0 ? 1 : -1);
    }
}

std::shared_ptr<InspectionSession> ShieldView::session() const {
    return panel_.session.lock();
}

// origin_ is rootFrame's origin minus frame's origin: with rootFrame at (1920,100) and frame at
// (1920,0) it is (0,100), so a root point (2000,150) becomes (2000,50).
ShieldPanel::ShieldPanel(const Monitor& screen)
    : frame_(screen.frame), origin_{screen.rootFrame.origin.x - screen.frame.origin.x,
                                    screen.rootFrame.origin.y - screen.frame.origin.y},
      view_(*this) {
    // The callback holds a QPointer, so an event arriving after the panel is destroyed answers
    // false instead of calling into it.
    QPointer<ShieldPanel> self(this);
    window_ = std::make_unique<XOverlays::ShieldWindow>(
        screen.rootFrame,
        [self](const XOverlays::ShieldEvent& event) { return self && self->handle(event); });
}

ShieldPanel::~ShieldPanel() = default;

// Pointer and button events always count as used; a key event counts only when it carries a key
// and keyDown uses it.
bool ShieldPanel::handle(const XOverlays::ShieldEvent& event) {
    using Kind = XOverlays::ShieldEvent::Kind;
    switch (event.kind) {
    case Kind::pointerMoved:
        view_.mouseMoved(Point{event.root.x - origin_.x, event.root.y - origin_.y});
        return true;
    case Kind::pointerDragged:
        view_.mouseDragged(Point{event.root.x - origin_.x, event.root.y - origin_.y});
        return true;
    case Kind::keyPressed:
        return event.key && keyDown(*event.key);
    case Kind::buttonPressed:
        break;
    }
    // Buttons follow the X11 numbering: 1 left, 3 right, 4 and 5 wheel up and down, 6 and 7
    // sideways; any other button goes to otherMouseDown, which does nothing.
    switch (event.button) {
    case 1:
        view_.mouseDown();
        break;
    case 3:
        view_.rightMouseDown();
        break;
    // One wheel step is a delta of one line: up is positive, down negative.
    case 4:
        view_.scrollWheel(1.0);
        break;
    case 5:
        view_.scrollWheel(-1.0);
        break;
    // Sideways scrolling has no vertical delta.
    case 6:
    case 7:
        view_.scrollWheel(0.0);
        break;
    default:
        view_.otherMouseDown();
        break;
    }
    return true;
}

bool ShieldPanel::keyDown(const KeyEvent& event) {
    // The session gets first refusal; only keys it leaves unused fall through to the Cancel check.
    if (auto live = session.lock(); live && live->handleKey(event)) {
        return true;
    }
    // The standard handling: only the Cancel command means something here.
    if (event.keyCode == XKeyboard::VirtualKey::period &&
        (event.modifierFlags & deviceIndependentFlagsMask & ~ModifierFlags(ModifierFlag::capsLock)) ==
            ModifierFlag::command) {
        cancelOperation();
        return true;
    }
    return false;
}

void ShieldPanel::cancelOperation() {
    if (auto live = session.lock()) {
        live->cancel();
    }
}

// Clearing the session first means events arriving before deletion find no inspection; the object
// itself is deleted on the event loop.
void ShieldPanel::closePanel() {
    session.reset();
    if (window_) {
        window_->close();
    }
    deleteLater();
}

} // namespace paneprobe
