/*
 * Converts between the global top-left pixel space and Qt's per-screen scaled coordinates, and
 * runs the override-redirect overlay windows placed with them. Each OverlayPanel joins a shared
 * list when constructed and leaves it when destroyed; orderFront reads that list to put
 * higher-level panels back above the one it raises. Without a compositor a panel is masked to
 * shape() on every resize and whenever updateShape is called. HighlightPanel turns a window
 * rectangle into a panel frame through HighlightGeometry, hands its view the target and label area
 * in panel-local coordinates, and does nothing when nothing changed.
 */
#include "app/detail/OverlayPanel.h"

#include "app/detail/HighlightView.h"
#include "platform/x11/XOverlays.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace paneprobe {

namespace OverlayGeometry {

namespace {

// The screen showing a point of the root window (native pixels); the
// primary screen when none does.
QScreen* screenAtNative(const QPointF& native) {
    // The frame keeps Qt's top-left but takes its size in native pixels (size times ratio), so the
    // point is tested against the area the screen really covers; e.g. a 1280x800 screen at ratio 2
    // covers 2560x1600 native pixels.
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRectF frame(screen->geometry().topLeft(),
                           QSizeF(screen->geometry().size()) * screen->devicePixelRatio());
        if (frame.contains(native)) {
            return screen;
        }
    }
    // May be null when there are no screens; callers check for it.
    return QGuiApplication::primaryScreen();
}

QPointF primaryOrigin() {
    QScreen* primary = QGuiApplication::primaryScreen();
    // Global coordinates count from the primary screen's corner, so this offset moves them into
    // the virtual desktop's space; with no primary screen nothing is added.
    return primary ? QPointF(primary->geometry().topLeft()) : QPointF();
}

} // namespace

QPointF toQt(const Point& point) {
    const QPointF native = QPointF(point.x, point.y) + primaryOrigin();
    QScreen* screen = screenAtNative(native);
    // At ratio 1 native and Qt coordinates agree; with no screen the point is also left unscaled.
    if (!screen || screen->devicePixelRatio() == 1.0) {
        return native;
    }
    const QPointF origin = screen->geometry().topLeft();
    // Distances from the screen's top-left are divided by the ratio: origin (1920,0), ratio 2 and
    // native (2920,400) give (2420,200).
    return origin + (native - origin) / screen->devicePixelRatio();
}

QRectF toQt(const Rect& rect) {
    const Rect standard = rect.standardized();
    const QPointF topLeft = toQt(standard.origin);
    const QPointF native = QPointF(standard.origin.x, standard.origin.y) + primaryOrigin();
    // The size is divided by the ratio of the screen under the origin only, so a rectangle
    // spanning screens of different ratios is scaled as if it lay wholly on that screen.
    QScreen* screen = screenAtNative(native);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QRectF(topLeft, QSizeF(standard.size.width, standard.size.height) / ratio);
}

Point fromQt(const QPointF& point) {
    QScreen* screen = QGuiApplication::screenAt(point.toPoint());
    QPointF native = point;
    if (screen && screen->devicePixelRatio() != 1.0) {
        const QPointF origin = screen->geometry().topLeft();
        // The inverse of toQt: (2420,200) on the screen at (1920,0) with ratio 2 becomes
        // (2920,400), and then the primary offset is removed.
        native = origin + (point - origin) * screen->devicePixelRatio();
    }
    const QPointF global = native - primaryOrigin();
    return Point{global.x(), global.y()};
}

QScreen* screenAt(const QPoint& point) {
    // Unlike screenAtNative, this tests the points against Qt-coordinate frames directly.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point)) {
            return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

std::vector<QRectF> screenFrames() {
    std::vector<QRectF> frames;
    for (QScreen* screen : QGuiApplication::screens()) {
        frames.emplace_back(screen->geometry());
    }
    return frames;
}

} // namespace OverlayGeometry

namespace {

// Every overlay panel that exists, to keep the levels stacked.
std::vector<OverlayPanel*>& livePanels() {
    // A function-local static exists before the first panel is constructed, whatever order other
    // statics are set up in.
    static std::vector<OverlayPanel*> panels;
    return panels;
}

// Radius of the rounded region used as the mask when there is no compositor.
constexpr double kPanelCornerRadius = 12;

} // namespace

OverlayPanel::OverlayPanel(const QRect& frame, OverlayLevel level)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      level_(level), translucent_(XOverlays::compositorRunning()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An alpha background only with a compositor; otherwise the opaque window is cut to shape() by
    // updateShape.
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(frame);
    // The native window exists from here on, so it can be marked before it
    // is ever mapped.
    XOverlays::markOverlayWindow(static_cast<std::uint32_t>(winId()));
    // Registered here and erased in the destructor, so orderFront only ever sees panels that still
    // exist.
    livePanels().push_back(this);
}

OverlayPanel::~OverlayPanel() {
    std::erase(livePanels(), this);
}

void OverlayPanel::setContentView(QWidget* view) {
    // The view becomes a child that fills the panel and passes mouse events through; resizeEvent
    // keeps it filling the panel later.
    content_ = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverlayPanel::orderFront() {
    // Only a hidden panel is shown, but the restacking below runs on every call.
    if (!isVisible()) {
        show();
    }
    // Mapping or raising puts this panel on top; the panels of higher
    // levels go back above it.
    std::vector<OverlayPanel*> above;
    for (OverlayPanel* panel : livePanels()) {
        if (panel != this && panel->isVisible() && panel->level() > level_) {
            above.push_back(panel);
        }
    }
    // A stable sort by level keeps panels of equal level in their list order.
    std::stable_sort(above.begin(), above.end(),
                     [](const OverlayPanel* a, const OverlayPanel* b) { return a->level() < b->level(); });
    // This panel comes first, then the higher-level panels from the lowest level to the highest.
    std::vector<std::uint32_t> order{static_cast<std::uint32_t>(winId())};
    for (const OverlayPanel* panel : above) {
        order.push_back(static_cast<std::uint32_t>(panel->winId()));
    }
    XOverlays::raise(order);
}

void OverlayPanel::orderOut() {
    hide();
}

void OverlayPanel::closePanel() {
    hide();
    // Hidden at once; deleteLater defers the deletion to the event loop, so a caller still holding
    // the pointer on the stack is not left with a dangling one.
    close();
    deleteLater();
}

QRegion OverlayPanel::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kPanelCornerRadius, kPanelCornerRadius);
    // toFillPolygon flattens the rounded corners and toPolygon rounds the points to whole pixels,
    // as QRegion needs.
    return QRegion(path.toFillPolygon().toPolygon());
}

void OverlayPanel::updateShape() {
    // Shapes are an X11 matter; other platforms draw the panel whole.
    if (!translucent_ && XOverlays::available()) {
        setMask(shape());
    }
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) {
        // The content is resized before updateShape, since HighlightPanel's shape comes from its
        // view.
        content_->setGeometry(rect());
    }
    updateShape();
}

HighlightPanel::HighlightPanel()
    : OverlayPanel(QRect(0, 0, 1, 1), OverlayLevel::highlight), view_(new HighlightView) {
    view_->setTranslucent(isTranslucent());
    setContentView(view_);
}

void HighlightPanel::show(const Rect& around, const QString& label, const QString& detail, const QIcon& icon,
                          const QColor& color, double thickness) {
    const QRectF window = OverlayGeometry::toQt(around);
    const std::vector<QRectF> screens = OverlayGeometry::screenFrames();
    // Passing the pill's width lets the frame grow far enough to hold the whole label pill.
    const auto frame = HighlightGeometry::panelFrame(window, screens, thickness,
                                                     HighlightView::pillWidth(label, detail, icon));
    if (!frame) {
        // Hidden rather than left showing at its previous place.
        orderOut();
        return;
    }
    // toAlignedRect rounds outward to whole pixels: (10.5, 20.25, 100×50) becomes (10, 20,
    // 101×51).
    const QRect placed = frame->toAlignedRect();
    // The view draws in panel-local coordinates, so the target and label area are moved by the
    // placed top-left.
    const QRectF target = window.translated(-QPointF(placed.topLeft()));
    // When no screen holds any of the window the area is empty, and stays empty after translation,
    // which the view reads as the whole view.
    const QRectF labelArea = HighlightGeometry::labelArea(window, screens)
                                 .value_or(QRectF())
                                 .translated(-QPointF(placed.topLeft()));
    // The inspection shows the same highlight on most ticks: it is already
    // in front, and the server need not hear of it.
    if (isVisible() && geometry() == placed && view_->target == target && view_->labelArea == labelArea &&
        view_->label == label && view_->detail == detail && view_->icon.cacheKey() == icon.cacheKey() &&
        view_->color == color && view_->thickness == thickness) {
        // Icons are compared by cacheKey, so an equal-looking icon from a different QIcon still
        // counts as a change.
        return;
    }
    view_->target = target;
    view_->labelArea = labelArea;
    view_->label = label;
    view_->detail = detail;
    view_->icon = icon;
    view_->color = color;
    view_->thickness = thickness;
    if (geometry() != placed) {
        // Set only when changed, to avoid an extra resize and relayout.
        setGeometry(placed);
    }
    // The mask is recomputed after the view's fields change, since shape() reads them; orderFront
    // comes last so the panel is raised in its final form.
    updateShape();
    view_->update();
    orderFront();
}

QRegion HighlightPanel::shape() const {
    // The mask follows what the view draws: outline, corner marks and pill.
    return view_->shape();
}

} // namespace paneprobe
