#pragma once

#include "core/Rect.h"
#include "platform/Displays.h"
#include "platform/KeyEvent.h"
#include "platform/XOverlays.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QScreen;

#include <memory>
#include <vector>

namespace paneprobe {

class HighlightView;
class InspectionSession;

// Stacking of the overlay windows: shields lowest, then highlights, then the
// information panel and the countdown badge.
enum class OverlayLevel { shield = 0, highlight = 1, info = 2 };

// Conversion from the global top-left space (X pixels from the main
// display's top-left corner) to Qt's coordinates (device-independent pixels
// of the virtual desktop). Qt keeps each screen's top-left corner in place
// and scales from there.
namespace OverlayGeometry {
QPointF toQt(const Point& point);
QRectF toQt(const Rect& rect);
Point fromQt(const QPointF& point);
// The frames of all screens in Qt's coordinates, in Qt's order.
std::vector<QRectF> screenFrames();
// The first screen whose frame holds a point of Qt's coordinates, else the
// primary screen; null without screens.
QScreen* screenAt(const QPoint& point);
} // namespace OverlayGeometry

// A borderless override-redirect window that lets every click through,
// never takes focus and stays out of taskbars and pagers. With a compositor
// it is translucent; without one it is shaped to what it draws (shape()).
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    OverlayPanel(const QRect& frame, OverlayLevel level);
    ~OverlayPanel() override;

    OverlayLevel level() const { return level_; }
    // Drawn with an alpha channel over a compositor.
    bool isTranslucent() const { return translucent_; }

    // The view filling the panel.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    // Shows the panel without activating anything and keeps the stacking of
    // the levels.
    void orderFront();
    void orderOut();
    // Takes the panel down for good: hidden now, deleted on the event loop.
    void closePanel();

    // What stays of the panel without a compositor: the rounded rectangle
    // of its content by default.
    virtual QRegion shape() const;
    // Applies shape() again (after the content changed) when not translucent.
    void updateShape();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    OverlayLevel level_;
    bool translucent_ = false;
    QWidget* content_ = nullptr;
};

// The panel that carries a highlight around one window.
class HighlightPanel : public OverlayPanel {
    Q_OBJECT
public:
    HighlightPanel();

    HighlightView* view() const { return view_; }

    using OverlayPanel::show;
    // Places the panel around a window rectangle of the global top-left
    // space, clipped to the screens, and shows it; hides it when nothing of
    // it would be on a screen.
    void show(const Rect& around, const QString& label, const QString& detail, const QIcon& icon,
              const QColor& color, double thickness);

    QRegion shape() const override;

private:
    HighlightView* view_;
};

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
