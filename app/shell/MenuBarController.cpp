/*
 * Builds the tray menu and, once a tray host is available, a QSystemTrayIcon that shows it. The
 * icon image is painted in code at several pixel sizes. The constructor migrates a stored setting,
 * fills the menu with handlers that reach the controller weakly, then tries
 * createItemWhenHosted(), which can be called again later. The icon is redrawn when the tray's
 * colours or the application palette change. removeItem() takes the icon down for good.
 */
#include "app/shell/MenuBarController.h"

#include "app/shell/ActionItem.h"
#include "app/shell/AppController.h"
#include "app/shell/Application.h"
#include "app/shell/TrayAvailability.h"
#include "app/ui/MenuItems.h"
#include "app/ui/Symbols.h"
#include "core/LifecyclePolicy.h"
#include "platform/QtUserDefaults.h"
#include "platform/desktop/SystemTray.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QSystemTrayIcon>

namespace paneprobe {

namespace {

std::optional<QColor> trayForeground() {
    const auto& colors = SystemTray::shared().colors();
    // Empty when the tray host publishes no colours, which makes icon() draw the outlined version
    // instead.
    return colors ? std::optional<QColor>(colors->foreground) : std::nullopt;
}

std::function<void()> withController(AppController& controller, std::function<void(AppController&)> call) {
    return [weak = QPointer<AppController>(&controller), call = std::move(call)] {
        if (weak)
            call(*weak);
    };
}

} // namespace

MenuBarController::MenuBarController(AppController& controller) {
    MenuBarItemName::migrateLegacyPosition(*QtUserDefaults::standard());

    menu_ = std::make_unique<QMenu>();
    // Each entry is owned by the menu; a null symbol leaves the entry without an icon.
    auto add = [this](const QString& title, const char* symbol, std::function<void()> handler) {
        auto* action = new ActionItem(title, {}, std::move(handler), menu_.get());
        if (symbol)
            action->setIcon(Symbols::icon(QString::fromLatin1(symbol)));
        menu_->addAction(action);
    };
    add(QStringLiteral("Inspect Window"), "scope",
        withController(controller, [](AppController& c) { c.startInspection(); }));
    add(QStringLiteral("Browse All Windows"), "macwindow.on.rectangle",
        withController(controller, [](AppController& c) { c.showMainWindow(SidebarSection::windows); }));
    menu_->addSeparator();
    add(QStringLiteral("Open Paneprobe"), nullptr,
        withController(controller, [](AppController& c) { c.showMainWindow(); }));
    add(QStringLiteral("Settings…"), nullptr,
        withController(controller, [](AppController& c) { c.showSettings(); }));
    menu_->addSeparator();
    QAction* quit = menu_->addAction(QStringLiteral("Quit Paneprobe"));
    MenuItems::onChosen(quit, menu_.get(), [] { Application::shared().terminate(); });

    // This may do nothing here, because the method returns early when no tray is available.
    createItemWhenHosted();
}

void MenuBarController::createItemWhenHosted() {
    // Returns early when an icon already exists, when removeItem() has run, or when no tray is
    // available. Repeated calls therefore make at most one icon.
    if (item_ || removed_ || !TrayAvailability::isAvailable())
        return;
    TrayAvailability::iconWillBeCreated();
    item_ = std::make_unique<QSystemTrayIcon>(MenuBarIcon::icon(trayForeground()));
    item_->setToolTip(QStringLiteral("Paneprobe"));
    // The menu stays owned by menu_; the icon only shows it.
    item_->setContextMenu(menu_.get());
    // A click opens the menu, whichever button.
    QObject::connect(item_.get(), &QSystemTrayIcon::activated, menu_.get(),
                     [menu = menu_.get()](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             menu->popup(QCursor::pos());
                     });
    // Drawn in the tray host's colour, else in the text colour, so drawn
    // again when either changes; the menu, a widget, hears of every change
    // of the application's palette.
    const auto redraw = [item = item_.get()] { item->setIcon(MenuBarIcon::icon(trayForeground())); };
    repaint_ = std::make_unique<PaletteWatcher>(redraw);
    menu_->installEventFilter(repaint_.get());
    // The icon is the context object, so the connection is dropped when the icon is destroyed.
    QObject::connect(&SystemTray::shared(), &SystemTray::changed, item_.get(), redraw);
    item_->show();
}

MenuBarController::~MenuBarController() {
    removeItem();
}

PaletteWatcher::PaletteWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}

bool PaletteWatcher::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        changed_();
    // Never consumes the event, so the watched widget still handles its own palette change.
    return false;
}

void MenuBarController::removeItem() {
    // Set first, so a later createItemWhenHosted() never brings the icon back.
    removed_ = true;
    // The watcher goes first, which takes its filter off the menu and drops the redraw callback
    // that points at the icon.
    repaint_.reset();
    if (item_)
        item_->hide();
    item_.reset();
}

namespace MenuBarIcon {

QImage image(QColor color, qreal scale) {
    // The image's pixel edge. Scale 2 gives round(18 × 2) = 36 pixels, and even a tiny scale gives
    // at least 1.
    const int pixels = qMax(1, qRound(size * scale));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // With the device pixel ratio set to scale, the painter works in points, so the coordinates
    // below fit every size.
    result.setDevicePixelRatio(scale);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Coordinates in points, origin top-left.
    const auto stroke = [&](qreal width, Qt::PenCapStyle cap = Qt::SquareCap) {
        painter.setPen(QPen(color, width, Qt::SolidLine, cap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
    };

    // Window outline and title bar.
    stroke(1.4);
    painter.drawRoundedRect(QRectF(1.5, 2.5, 12, 10), 2, 2);
    // The title bar is the top 2.6 points of the outline, filled solid.
    painter.fillRect(QRectF(1.5, 2.5, 12, 2.6), color);

    // The lens opening erases what lies under it.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(6.9, 5.9, 9.2, 9.2));
    // Back to normal blending for the rim and the handle.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Lens rim and handle.
    stroke(1.5);
    painter.drawEllipse(QRectF(8.1, 7.1, 6.8, 6.8));
    stroke(1.8, Qt::RoundCap);
    // The handle runs from below right of the rim to the drawing's lower-right corner, with a
    // rounded end.
    painter.drawLine(QPointF(14, 13), QPointF(17, 16.5));
    return result;
}

QImage outlined(QColor color, qreal scale) {
    const QImage glyph = image(color, scale);
    // Black around a light drawing, white around a dark one, a device pixel
    // wide: one of the two stands out on any panel.
    const QColor halo = color.lightness() >= 128 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
    QImage result(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // Painted in points, like the glyphs.
    result.setDevicePixelRatio(scale);
    QPainter painter(&result);
    const QImage haloGlyph = image(halo, scale);
    // The halo glyph is drawn at the eight neighbouring offsets. Dividing by scale turns one
    // device pixel into points: at scale 2 that is 0.5 points.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx || dy)
                painter.drawImage(QPointF(dx, dy) / scale, haloGlyph);
        }
    }
    // The glyph goes on top, leaving only the one-pixel fringe of halo visible.
    painter.drawImage(QPointF(), glyph);
    painter.end();
    return result;
}

QIcon icon(const std::optional<QColor>& trayForeground) {
    QIcon result;
    // Trays ask for anything from 16 to 48 pixels.
    for (int pixels : {16, 18, 22, 24, 32, 36, 48, 64}) {
        // For 24 pixels the scale is 24 / 18 ≈ 1.33, and image() rounds 18 × 1.33 back to 24
        // pixels.
        const qreal scale = qreal(pixels) / size;
        QImage drawn = trayForeground
                           ? image(*trayForeground, scale)
                           : outlined(QGuiApplication::palette().color(QPalette::WindowText), scale);
        // Each size is an image of its own, not a sharper copy of 18 points.
        drawn.setDevicePixelRatio(1.0);
        result.addPixmap(QPixmap::fromImage(drawn));
    }
    return result;
}

} // namespace MenuBarIcon

} // namespace paneprobe
