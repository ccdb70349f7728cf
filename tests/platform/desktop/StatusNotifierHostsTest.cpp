// The StatusNotifier host followed on a private session bus: a watcher
// service that appears with a host, goes, comes back without one, and then
// hears a host register.
#include "platform/desktop/StatusNotifierHosts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace paneprobe {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher as a panel runs it: answers the host property, announces hosts.
class FakeWatcher : public QDBusVirtualObject {
  public:
    explicit FakeWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool hostRegistered = false;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get") ||
            message.arguments().value(1).toString() != QLatin1String("IsStatusNotifierHostRegistered"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    void registerHost() {
        hostRegistered = true;
        bus_.send(QDBusMessage::createSignal(watcherPath, watcherService,
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

  private:
    QDBusConnection bus_;
};

// Runs the event loop until the hosts report a change; false after ten
// seconds without one.
bool waitForChange(StatusNotifierHosts& hosts) {
    QEventLoop loop;
    bool changed = false;
    QObject::connect(&hosts, &StatusNotifierHosts::changed, &loop, [&] {
        changed = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return changed;
}

TEST(StatusNotifierHosts, FollowsTheWatcherAndItsHosts) {
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};

    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForStarted());
    while (!daemon.canReadLine())
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());

    {
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        ASSERT_TRUE(client.isConnected());
        StatusNotifierHosts hosts(client);
        EXPECT_FALSE(hosts.hasHost());

        QDBusConnection panel = QDBusConnection::connectToBus(address, QStringLiteral("panel"));
        FakeWatcher watcher(panel);
        ASSERT_TRUE(panel.registerVirtualObject(watcherPath, &watcher));

        // A watcher that comes with a host.
        watcher.hostRegistered = true;
        ASSERT_TRUE(panel.registerService(watcherService));
        ASSERT_TRUE(waitForChange(hosts));
        EXPECT_TRUE(hosts.hasHost());

        // The watcher goes: no host.
        ASSERT_TRUE(panel.unregisterService(watcherService));
        ASSERT_TRUE(waitForChange(hosts));
        EXPECT_FALSE(hosts.hasHost());

        // It comes back before its panel; the panel's host registers later.
        watcher.hostRegistered = false;
        ASSERT_TRUE(panel.registerService(watcherService));
        watcher.registerHost();
        ASSERT_TRUE(waitForChange(hosts));
        EXPECT_TRUE(hosts.hasHost());

        panel.unregisterObject(watcherPath);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    daemon.terminate();
    daemon.waitForFinished();
}

} // namespace
} // namespace paneprobe
