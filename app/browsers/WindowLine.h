#pragma once

#include "core/WindowRowBuilder.h"

#include <QString>
#include <QWidget>

namespace paneprobe {

// One window of a process: its category symbol, title, identical-bounds
// badge, id and size.
class WindowLine : public QWidget {
    Q_OBJECT

  public:
    explicit WindowLine(WindowRow row, QWidget* parent = nullptr);

    const WindowRow& row() const { return row_; }

    // The display title, else "Window <id>".
    static QString titleText(const WindowRow& row);
    // "#<id> · <w> × <h>", then " · off screen" when it is not on screen.
    static QString captionText(const WindowRow& row);
    // The line as copied: the title, then the caption.
    static QString text(const WindowRow& row);

  private:
    WindowRow row_;
};

} // namespace paneprobe
