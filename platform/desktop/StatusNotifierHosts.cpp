// The StatusNotifier host as the session bus shows it: the watcher service,
// its IsStatusNotifierHostRegistered property and its host signals.
#include "platform/desktop/StatusNotifierHosts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace paneprobe {

namespace {

// The watcher's well-known name, object path and interface; the service watcher, the two signal
// subscriptions and the property Get all address the same object.
const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString path = QStringLiteral("/StatusNotifierWatcher");
const QString interface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

StatusNotifierHosts& StatusNotifierHosts::shared() {
    // Kept for the whole process.
    static StatusNotifierHosts* hosts = new StatusNotifierHosts(QDBusConnection::sessionBus());
    return *hosts;
}

StatusNotifierHosts::StatusNotifierHosts(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // Without a connected bus no watcher or query is set up, so hasHost_ stays false and changed()
    // is never emitted.
    if (!bus_.isConnected())
        return;
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means the watcher left the bus; bumping queries_ makes any
                // Get still in flight be dropped on arrival, so a late true cannot bring back a
                // host that is gone.
                if (newOwner.isEmpty()) {
                    ++queries_;
                    setHasHost(false);
                } else {
                    query();
                }
            });
    // Both signals only trigger a fresh query, so the property stays the one source of the answer.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(service, path, interface, QString::fromLatin1(signal), this, SLOT(query()));
    // The first read; since hasHost_ starts false, changed() fires only if a host is found.
    query();
}

StatusNotifierHosts::~StatusNotifierHosts() = default;

void StatusNotifierHosts::query() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Each query takes a new number, and only the answer whose number still equals queries_ is
    // used: with queries 3 and 4 in flight, the answer to 3 is ignored even if it arrives last.
    const quint64 query = ++queries_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, query](QDBusPendingCallWatcher* call) {
        // Dropped answers also reach this line, so every pending watcher is freed.
        call->deleteLater();
        if (query != queries_)
            return;
        // No watcher, an error or a value that is not a Boolean: no host.
        const QDBusPendingReply<QDBusVariant> reply = *call;
        const QVariant value = reply.isError() ? QVariant() : reply.value().variant();
        setHasHost(value.typeId() == QMetaType::Bool && value.toBool());
    });
}

void StatusNotifierHosts::setHasHost(bool hasHost) {
    // Repeated answers with the same value emit nothing.
    if (hasHost == hasHost_)
        return;
    hasHost_ = hasHost;
    emit changed();
}

} // namespace paneprobe
