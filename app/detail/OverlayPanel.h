#pragma once

#include "core/Rect.h"
#include "platform/x11/Displays.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QScreen;

#include <vector>

namespace paneprobe {

class HighlightView;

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

} // namespace paneprobe
