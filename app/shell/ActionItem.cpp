#include "app/shell/ActionItem.h"

#include "app/ui/MenuItems.h"
#include "app/ui/QtText.h"

namespace paneprobe {

ActionItem::ActionItem(const QString& title, const QKeySequence& keyEquivalent, std::function<void()> handler,
                       QObject* parent)
    : QAction(literalMnemonicText(title), parent), handler_(std::move(handler)) {
    setShortcut(keyEquivalent);
    // Chosen in a menu, it runs once the menu has closed and returned.
    MenuItems::onChosen(this, this, [this] { run(); });
}

QString ActionItem::title() const {
    return text().replace(QLatin1String("&&"), QLatin1String("&"));
}

void ActionItem::run() {
    if (handler_)
        handler_();
}

} // namespace paneprobe
