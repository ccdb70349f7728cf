#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace paneprobe {

class AppController;

// Calls back when the watched widget's palette changes (a theme switch).
class PaletteWatcher : public QObject {
  public:
    explicit PaletteWatcher(std::function<void()> changed);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> changed_;
};

// The tray icon with its short menu. Its handlers hold the controller
// weakly. When no tray host runs, the icon is made once one starts.
class MenuBarController {
  public:
    explicit MenuBarController(AppController& controller);
    ~MenuBarController();
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    // Present while a tray host runs (or once one has), until removeItem().
    QSystemTrayIcon* item() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }
    // Takes the icon out of the tray.
    void removeItem();

    // Makes the icon once a tray host runs, unless it was removed: Qt picks
    // the tray protocol when it makes its first icon, so a host that comes
    // later gets the icon then.
    void createItemWhenHosted();

  private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> item_;
    std::unique_ptr<PaletteWatcher> repaint_;
    bool removed_ = false;
};

// The tray icon, drawn in code: a window outline with a magnifying lens over
// its lower-right part, the lens standing clear of the window's lines.
namespace MenuBarIcon {

// Edge of the drawing, in points.
inline constexpr int size = 18;

// The drawing at `scale` pixels per point, in one colour on transparency.
QImage image(QColor color, qreal scale = 1.0);
// The drawing with a thin outline that contrasts with its colour.
QImage outlined(QColor color, qreal scale = 1.0);
// The icon at the sizes trays ask for: in the tray host's foreground colour
// when it publishes one, else in the palette's text colour, outlined so that
// it shows on light and dark panels alike.
QIcon icon(const std::optional<QColor>& trayForeground);

} // namespace MenuBarIcon

} // namespace paneprobe
