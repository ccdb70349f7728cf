// A panel's StatusNotifier watcher with one host, on the session bus, for
// tests: it owns org.kde.StatusNotifierWatcher, reports a registered host,
// and appends the name of each item that registers to the file given.
//   paneprobe-test-sni-watcher ITEMS_FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cstdio>

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

  public:
    explicit Watcher(QString itemsFile) : itemsFile_(std::move(itemsFile)) {}

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

  public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        items_.append(item);
        QFile file(itemsFile_);
        if (file.open(QIODevice::Append))
            file.write(item.toUtf8() + '\n');
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

  signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierHostRegistered();

  private:
    QString itemsFile_;
    QStringList items_;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: paneprobe-test-sni-watcher ITEMS_FILE\n", stderr);
        return 2;
    }
    Watcher watcher(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("paneprobe-test-sni-watcher: the bus refused the watcher\n", stderr);
        return 1;
    }
    // The panel's own host registers once the watcher runs.
    emit watcher.StatusNotifierHostRegistered();
    return QCoreApplication::exec();
}

#include "FakeStatusNotifierWatcher.moc"
