// The tray icon on panels of any colour, and in the tray host's colour.
#include "app/shell/MenuBarController.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// The icon's 22-pixel image laid over a panel of one colour.
QImage onPanel(const QIcon& icon, QColor panel) {
    QImage result(22, 22, QImage::Format_RGB32);
    result.fill(panel);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, icon.pixmap(QSize(22, 22)));
    return result;
}

// The largest difference in lightness between the panel and the icon on it.
int contrast(const QImage& image, QColor panel) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - panel.lightness()));
    return most;
}

class PaletteText {
  public:
    explicit PaletteText(QColor colour) : original_(QGuiApplication::palette()) {
        QPalette palette = original_;
        palette.setColor(QPalette::WindowText, colour);
        QApplication::setPalette(palette);
    }
    ~PaletteText() { QApplication::setPalette(original_); }

  private:
    QPalette original_;
};

// Whether the theme's text is dark or light, the icon stands out on light and
// dark panels alike (the panel's colour is not the window's).
TEST(MenuBarIcon, ShowsOnLightAndDarkPanels) {
    // Black, white, and the text colours of common light and dark themes.
    for (const QColor text : {QColor(Qt::black), QColor(Qt::white), QColor(46, 52, 54), QColor(238, 238, 236),
                              QColor(35, 38, 41), QColor(252, 252, 252)}) {
        PaletteText theme(text);
        const QIcon icon = MenuBarIcon::icon(std::nullopt);
        for (const QColor panel :
             {QColor(Qt::white), QColor(Qt::black), QColor(238, 238, 236), QColor(46, 52, 54)}) {
            SCOPED_TRACE(text.name().toStdString() + " on " + panel.name().toStdString());
            EXPECT_GE(contrast(onPanel(icon, panel), panel), 100);
        }
    }
}

// A host's colour is used as it is, with no outline of ours.
TEST(MenuBarIcon, TakesTheTrayHostsColour) {
    const QColor host(200, 40, 30);
    const QImage image =
        MenuBarIcon::icon(host).pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixelColor(7, 3).rgb(), host.rgb());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Edges are partly transparent; their colour is still the host's.
            if (pixel.alpha() < 64)
                continue;
            EXPECT_NEAR(pixel.red(), host.red(), 8) << x << "," << y;
            EXPECT_NEAR(pixel.green(), host.green(), 8) << x << "," << y;
            EXPECT_NEAR(pixel.blue(), host.blue(), 8) << x << "," << y;
        }
    }
}

} // namespace
} // namespace paneprobe
