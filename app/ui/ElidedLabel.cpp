/*
 * Keeps the whole text in full_ and its first line, capped by shownText, in shown_, and elides
 * shown_ to the current width again whenever the text, the size, the font or the tooltip setting
 * changes; QLabel's own text is only ever that elided string.
 */
#include "app/ui/ElidedLabel.h"

#include "app/ui/QtText.h"

#include <QEvent>

#include <algorithm>

namespace paneprobe {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), full_(std::move(text)), shown_(shownText(full_)), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    elide();
}

void ElidedLabel::setFullText(QString text) {
    if (text == full_)
        return;
    full_ = std::move(text);
    shown_ = shownText(full_);
    updateGeometry();
    elide();
}

void ElidedLabel::setToolTipWhenCut(bool on) {
    toolTipWhenCut_ = on;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(shown_) + 2, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide() {
    setText(fontMetrics().elidedText(shown_, mode_, std::max(width(), 1)));
    setAccessibleName(full_);
    if (toolTipWhenCut_)
        setToolTip(isCut() ? plainToolTip(shownText(full_, kToolTipLines)) : QString());
}

} // namespace paneprobe
