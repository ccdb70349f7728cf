// Paneprobe's own icon, rendered from its SVG at the size each use asks for.
#include "app/shell/ProgramIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace paneprobe::ProgramIcon {

namespace {

QSvgRenderer& renderer() {
    static QSvgRenderer svg(QStringLiteral(":/icons/com.kelpforge.Paneprobe.svg"));
    return svg;
}

class Engine : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        renderer().render(painter, QRectF(rect));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        QPixmap result(size * scale);
        result.fill(Qt::transparent);
        result.setDevicePixelRatio(scale);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        // Square, centred in the size asked for.
        const qreal edge = qMin(size.width(), size.height());
        renderer().render(&painter,
                          QRectF((size.width() - edge) / 2, (size.height() - edge) / 2, edge, edge));
        return result;
    }

    // What the window manager is given: a few sizes, not every one.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }

    QIconEngine* clone() const override { return new Engine; }
    QString key() const override { return QStringLiteral("PaneprobeProgramIcon"); }
    QString iconName() override { return QStringLiteral("com.kelpforge.Paneprobe"); }
    bool isNull() override { return !renderer().isValid(); }
};

} // namespace

QIcon icon() {
    return QIcon(new Engine);
}

void install() {
    QApplication::setWindowIcon(icon());
}

} // namespace paneprobe::ProgramIcon
