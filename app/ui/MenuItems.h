#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>

#include <utility>

namespace paneprobe::MenuItems {

// Runs `handler` once the item was chosen and the menu has closed and
// returned: a queued call on a later turn of the event loop, dropped when
// `context` has gone by then. Nothing a menu starts runs inside its own
// activation, where a handler that lets the menu's owner go would free the
// menu under Qt's feet.
template <class Handler> void onChosen(QAction* action, const QObject* context, Handler handler) {
    QObject::connect(action, &QAction::triggered, context, std::move(handler), Qt::QueuedConnection);
}

// The same for a checkable item; `handler` gets the new state.
template <class Handler> void onToggled(QAction* action, const QObject* context, Handler handler) {
    QObject::connect(action, &QAction::toggled, context, std::move(handler), Qt::QueuedConnection);
}

// Adds an item whose handler runs after the menu (onChosen).
template <class Handler>
QAction* add(QMenu* menu, const QString& text, const QObject* context, Handler handler) {
    QAction* action = menu->addAction(text);
    onChosen(action, context, std::move(handler));
    return action;
}

} // namespace paneprobe::MenuItems
