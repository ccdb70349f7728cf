/*
 * Builds small reusable pieces of the detail pane: a plain horizontal rule, a box that pads one
 * widget evenly on all sides, and a borderless tool button that shows only a symbol and drops down
 * a menu.
 */
#include "app/detail/DetailWidgets.h"

#include "app/ui/Symbols.h"

#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace paneprobe {

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QWidget* padded(QWidget* content, int padding, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    return box;
}

QToolButton* makeMenuButton(const QString& symbol, const QString& help, const QString& accessibleName,
                            QMenu* menu, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setPopupMode(QToolButton::InstantPopup);
    // InstantPopup would otherwise draw a drop-down arrow, and this style sheet hides it.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    button->setToolTip(help);
    button->setAccessibleName(accessibleName);
    button->setMenu(menu);
    // Reparenting the menu to the button while keeping its own window flags ties the menu's
    // lifetime to the button, and the menu still opens as a popup.
    menu->setParent(button, menu->windowFlags());
    return button;
}

} // namespace paneprobe
