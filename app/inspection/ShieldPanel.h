#pragma once

#include "core/Rect.h"
#include "platform/x11/Displays.h"
#include "platform/x11/KeyEvent.h"
#include "platform/x11/XOverlays.h"

#include <QObject>

#include <memory>

namespace paneprobe {

class InspectionSession;

class ShieldPanel;

// The inspection commands of the pointer on a shield.
class ShieldView {
  public:
    explicit ShieldView(ShieldPanel& panel) : panel_(panel) {}

    // The pointer moved to a point of the global top-left space.
    void mouseMoved(const Point& location);
    void mouseDown();
    void rightMouseDown();
    void otherMouseDown() {}
    // A move with a button held counts as a move; nothing else happens.
    void mouseDragged(const Point& location) { mouseMoved(location); }
    // A vertical delta beyond ±0.5 steps through the candidates: negative
    // forward, positive back.
    void scrollWheel(double deltaY);

  private:
    std::shared_ptr<InspectionSession> session() const;

    ShieldPanel& panel_;
};

// One screen's shield: an invisible window over the whole screen that
// catches every click and, while it holds the grabs, every key.
class ShieldPanel : public QObject {
    Q_OBJECT
  public:
    explicit ShieldPanel(const Monitor& screen);
    ~ShieldPanel() override;

    // The inspection the shield works for; cleared before it closes.
    std::weak_ptr<InspectionSession> session;

    // Global top-left space.
    const Rect& frame() const { return frame_; }
    xcb_window_t windowId() const { return window_ ? window_->id() : xcb_window_t(XCB_WINDOW_NONE); }
    ShieldView& view() { return view_; }

    // A key that reached the shield: the session's handling, else the
    // standard one (Ctrl+period is the Cancel command). Answers whether it
    // was used.
    bool keyDown(const KeyEvent& event);
    void cancelOperation();

    // Destroys the window at once; the object goes on the event loop.
    void closePanel();

  private:
    bool handle(const XOverlays::ShieldEvent& event);

    Rect frame_;
    // Root coordinates of the global space's origin.
    Point origin_;
    ShieldView view_;
    std::unique_ptr<XOverlays::ShieldWindow> window_;
};

} // namespace paneprobe
