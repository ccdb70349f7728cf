#include "app/shell/ActionItem.h"

#include "app/ui/QtText.h"

namespace paneprobe {

ActionItem::ActionItem(const QString& title, const QKeySequence& keyEquivalent, std::function<void()> handler,
                       QObject* parent)
    : QAction(literalMnemonicText(title), parent), handler_(std::move(handler)) {
    setShortcut(keyEquivalent);
    connect(this, &QAction::triggered, this, &ActionItem::run);
}

QString ActionItem::title() const {
    return text().replace(QLatin1String("&&"), QLatin1String("&"));
}

void ActionItem::run() {
    if (handler_)
        handler_();
}

} // namespace paneprobe
