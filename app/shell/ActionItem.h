#pragma once

#include <QAction>
#include <QKeySequence>

#include <functional>

namespace paneprobe {

// A menu item that runs its own handler, with no receiver to find. The title
// is plain text: an "&" in it is shown, not taken as a mnemonic.
class ActionItem : public QAction {
    Q_OBJECT

  public:
    ActionItem(const QString& title, const QKeySequence& keyEquivalent, std::function<void()> handler,
               QObject* parent = nullptr);

    // The title as given.
    QString title() const;
    void run();

  private:
    const std::function<void()> handler_;
};

} // namespace paneprobe
