#include "app/ui/TextLabel.h"

#include "app/ui/Brand.h"

#include <QEvent>
#include <QGuiApplication>

namespace paneprobe {

TextLabel::TextLabel(const QString& text, TextStyle style, TextTone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
    setFont(TextStyles::font(style));
    // Inside a button a label would otherwise draw in the button's text colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void TextLabel::setTone(TextTone tone) {
    tone_ = tone;
    applyColor();
}

QColor TextLabel::color(TextTone tone, const QPalette& palette) {
    switch (tone) {
    case TextTone::primary:
        return palette.color(QPalette::WindowText);
    case TextTone::secondary:
        return TextStyles::secondary(palette);
    case TextTone::tertiary: {
        QColor color = palette.color(QPalette::WindowText);
        color.setAlphaF(0.4);
        return color;
    }
    case TextTone::critical:
        return Brand::highlight(HighlightColor::red);
    case TextTone::positive:
        return Brand::highlight(HighlightColor::green);
    }
    return palette.color(QPalette::WindowText);
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColor();
}

void TextLabel::applyColor() {
    // The text colour comes from the surroundings: our own palette holds the
    // tone's colour once set, so it cannot be the source.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
    const QColor wanted = color(tone_, base);
    if (palette().color(QPalette::Active, QPalette::WindowText) == wanted)
        return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, wanted);
    setPalette(tinted);
}

} // namespace paneprobe
