/*
 * Puts UTF-8 text on the application clipboard as plain text, clearing the clipboard first.
 */
#include "app/ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace paneprobe::Pasteboard {

void copy(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

} // namespace paneprobe::Pasteboard
