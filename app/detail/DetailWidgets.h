#pragma once

#include <QString>

class QMenu;
class QToolButton;
class QWidget;

namespace paneprobe {

// A horizontal line between the parts of a pane.
QWidget* makeDivider(QWidget* parent);
// The content inside `padding` points on every side.
QWidget* padded(QWidget* content, int padding, QWidget* parent);
// A borderless button showing only a symbol that opens `menu`, without a
// menu indicator.
QToolButton* makeMenuButton(const QString& symbol, const QString& help, const QString& accessibleName,
                            QMenu* menu, QWidget* parent);

} // namespace paneprobe
