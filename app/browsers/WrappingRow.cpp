/*
 * Implements a QLayout that places items left to right and wraps them onto new lines, with
 * trailing items pushed to the right edge of the last line. items_ holds every item in insertion
 * order and owns them; trailing_ holds some of the same pointers, marking those placed after the
 * rest. heightForWidth and setGeometry both go through place, one only measuring and the other
 * also setting geometries, so the measured height and the applied layout agree.
 */
#include "app/browsers/WrappingRow.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace paneprobe {

WrappingRow::WrappingRow(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing) {}

// takeAt removes each item from both lists before it is deleted, so trailing_ keeps no dangling
// pointer.
WrappingRow::~WrappingRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addItem(QLayoutItem* item) {
    items_.append(item);
}

// The item goes into items_ as well, so count, itemAt and the destructor see it; trailing_ only
// marks it for the right-edge pass.
void WrappingRow::addTrailingWidget(QWidget* widget) {
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    items_.append(item);
    trailing_.append(item);
    invalidate();
}

QLayoutItem* WrappingRow::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // Keeps every pointer in trailing_ also in items_.
    trailing_.removeOne(item);
    return item;
}

int WrappingRow::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize WrappingRow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    return {width + horizontal_ * std::max(shown - 1, 0) + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

QSize WrappingRow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int WrappingRow::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // One line height serves every line: the tallest shown item, with empty (hidden) items
    // ignored.
    int lineHeight = 0;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            lineHeight = std::max(lineHeight, item->sizeHint().height());
    }
    // Does nothing when only measuring; a shorter item is centred in the line, e.g. line height 30
    // and item height 20 give an offset of 5.
    const auto put = [&](QLayoutItem* item, int x, int y, int width) {
        if (!apply)
            return;
        const int height = std::min(item->sizeHint().height(), lineHeight);
        item->setGeometry(QRect(x, y + (lineHeight - height) / 2, width, height));
    };

    int x = area.left();
    int y = area.top();
    bool lineEmpty = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty() || trailing_.contains(item))
            continue;
        // Clamped to the area, so an over-wide item fills a line of its own; the first item on a
        // line never wraps, so no line is left empty.
        const int width = std::min(item->sizeHint().width(), area.width());
        // area.right() + 1 is the exclusive right edge: with left 0 and width 100 it is 100, so an
        // item at x 80 with width 20 still fits.
        if (!lineEmpty && x + width > area.right() + 1) {
            x = area.left();
            y += lineHeight + vertical_;
        }
        put(item, x, y, width);
        x += width + horizontal_;
        lineEmpty = false;
    }

    int trailingWidth = 0;
    int trailingCount = 0;
    for (const QLayoutItem* item : trailing_) {
        if (item->isEmpty())
            continue;
        trailingWidth += item->sizeHint().width();
        ++trailingCount;
    }
    if (trailingCount > 0) {
        // The trailing group's width with its gaps, capped at the area; it starts a new line when
        // it does not fit after the last ordinary item.
        trailingWidth = std::min(trailingWidth + horizontal_ * (trailingCount - 1), area.width());
        if (!lineEmpty && x + trailingWidth > area.right() + 1)
            y += lineHeight + vertical_;
        // Right-aligned, but never left of the area's left edge.
        int at = std::max(area.left(), area.right() + 1 - trailingWidth);
        for (QLayoutItem* item : trailing_) {
            if (item->isEmpty())
                continue;
            const int width = std::min(item->sizeHint().width(), area.right() + 1 - at);
            put(item, at, y, width);
            at += width + horizontal_;
        }
    }
    const QMargins margins = contentsMargins();
    // The bottom of the last line measured from the area's top, plus the vertical margins; with no
    // shown items lineHeight is 0 and only the margins remain.
    return y + lineHeight - area.top() + margins.top() + margins.bottom();
}

} // namespace paneprobe
