#pragma once

#include <QList>

class QAction;
class QMenu;
class QMenuBar;

namespace paneprobe {

class AppController;

// The application's menu bar, built once at launch. The application's own
// commands call the controller (held weakly: they do nothing once it is
// gone); the standard commands act on the active window or the focused
// widget. An Edit item is enabled only where the focused widget offers its
// command (EditCommands): a text field, or a view of ours that copies its
// rows; elsewhere its keys reach the widget as they are.
//
// Find (Ctrl+F) focuses the active window's search field
// (BrowserChrome::findFieldProperty).
namespace MainMenu {

QMenuBar* make(AppController& controller);
// Appends an item titled like the submenu that holds it.
void add(QMenu* submenu, QMenuBar* bar);
// Every item of the bar with a key equivalent, for windows without the bar
// to take as their own shortcuts.
QList<QAction*> keyEquivalentItems(QMenuBar* bar);

} // namespace MainMenu

} // namespace paneprobe
