#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

namespace paneprobe {

// Whether a StatusNotifier host (a panel that shows tray icons over D-Bus,
// as KDE's, waybar or an AppIndicator host do) runs: the watcher service
// org.kde.StatusNotifierWatcher is on the bus and reports a registered host.
// Followed as the watcher comes and goes and as hosts register; every read
// is asynchronous, so a slow or stuck watcher never blocks the caller.
// Main thread only.
class StatusNotifierHosts : public QObject {
    Q_OBJECT

  public:
    // On the session bus; without one, no host is ever reported.
    static StatusNotifierHosts& shared();
    explicit StatusNotifierHosts(const QDBusConnection& bus, QObject* parent = nullptr);
    ~StatusNotifierHosts() override;

    bool hasHost() const { return hasHost_; }

  signals:
    // A host came or went.
    void changed();

  private slots:
    // Asks the watcher whether a host is registered.
    void query();

  private:
    void setHasHost(bool hasHost);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool hasHost_ = false;
    // Answers to older queries are dropped.
    quint64 queries_ = 0;
};

} // namespace paneprobe
