/*
 * Draws monochrome SVG symbols from the resources: source reads and caches each file's text,
 * render swaps currentColor for the wanted colour and fits the drawing into a square, and both
 * pixmap and SymbolEngine go through render. The engine picks its colour at paint time from the
 * application palette and the icon's mode, so icons follow palette changes. A name with no
 * resource gives an empty text, which has, pixmap and icon all treat as unknown.
 */
#include "app/ui/Symbols.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <memory>
#include <optional>

namespace paneprobe::Symbols {
namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

// Source texts, read once per name; an empty text for an unknown name.
const QByteArray& source(const QString& name) {
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(resourcePath(name));
        QByteArray text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        // An absent or unreadable file is cached as empty too, so it is not opened again.
        it = cache.insert(name, text);
    }
    return *it;
}

void render(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    // A copy, so the colour substitution below leaves the cached source untouched.
    QByteArray text = source(name);
    if (text.isEmpty())
        return;
    // HexRgb drops the alpha channel, so a translucent colour's alpha is applied next through the
    // painter's opacity instead.
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(text);
    if (!renderer.isValid())
        return;
    painter.save();
    if (color.alphaF() < 1.0)
        painter.setOpacity(painter.opacity() * color.alphaF());
    // Keep the symbol's aspect ratio inside the target square.
    const QSizeF natural = renderer.defaultSize().isEmpty() ? QSizeF(1, 1) : QSizeF(renderer.defaultSize());
    // A 24×16 symbol in a 32×32 square scales to 32×21.3 and is centred, leaving 5.3 pixels above
    // and below.
    QSizeF fitted = natural.scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(rect.center());
    renderer.render(&painter, target);
    painter.restore();
}

class SymbolEngine : public QIconEngine {
  public:
    SymbolEngine(QString name, std::optional<QColor> tint) : name_(std::move(name)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        render(*painter, rect, name_, colorFor(mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // The pixmap has size × scale physical pixels with that device pixel ratio, while drawing
        // uses the logical size, so the symbol stays sharp on high-density screens.
        QPixmap result(size * scale);
        result.fill(Qt::transparent);
        result.setDevicePixelRatio(scale);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        render(painter, QRectF(QPointF(), QSizeF(size)), name_, colorFor(mode));
        return result;
    }

    QIconEngine* clone() const override { return new SymbolEngine(name_, tint_); }
    QString key() const override { return QStringLiteral("PaneprobeSymbol"); }
    QString iconName() override { return name_; }
    // icon() only makes an engine for a known name, and clone keeps that name.
    bool isNull() override { return source(name_).isEmpty(); }

  private:
    // Disabled comes before the tint, so a tinted icon still greys out; the tint comes before the
    // selected colour.
    QColor colorFor(QIcon::Mode mode) const {
        const QPalette palette = QGuiApplication::palette();
        if (mode == QIcon::Disabled)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        if (tint_)
            return *tint_;
        if (mode == QIcon::Selected)
            return palette.color(QPalette::HighlightedText);
        return palette.color(QPalette::WindowText);
    }

    QString name_;
    std::optional<QColor> tint_;
};

} // namespace

bool has(const QString& name) {
    return !source(name).isEmpty();
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    // A size of 0 or less also gives a null pixmap.
    if (!has(name) || size <= 0)
        return {};
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    render(painter, QRectF(0, 0, size, size), name, color);
    return result;
}

QIcon icon(const QString& name) {
    return has(name) ? QIcon(new SymbolEngine(name, std::nullopt)) : QIcon();
}

QIcon icon(const QString& name, const QColor& tint) {
    return has(name) ? QIcon(new SymbolEngine(name, tint)) : QIcon();
}
} // namespace paneprobe::Symbols

namespace paneprobe {

std::string_view categorySymbol(WindowCategory category) {
    switch (category) {
    case WindowCategory::regular:
        return "macwindow";
    case WindowCategory::smallWindow:
        return "rectangle.inset.topleft.filled";
    case WindowCategory::floatingPanel:
        return "square.on.square.dashed";
    case WindowCategory::overlay:
        return "rectangle.dashed";
    case WindowCategory::system:
        return "gearshape";
    case WindowCategory::desktop:
        return "menubar.dock.rectangle";
    }
    // Reached only for a value outside the enumerators, which falls back to the regular window
    // symbol.
    return "macwindow";
}

} // namespace paneprobe
