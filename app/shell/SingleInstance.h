#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace paneprobe {

namespace InstanceSocket {
class FileLock;
}

// One running Paneprobe per user and X display: a later launch on the same
// display hands over to the running one through a local socket and ends; a
// launch on another display starts its own. The socket lives in
// $XDG_RUNTIME_DIR, else in a private folder of ours under the temporary
// folder, else (when someone else holds that one) in the home folder, with a
// warning; it admits only this user, and each side checks the other's user.
// A connection that sends no line within a few seconds is dropped, and so is
// the oldest one when too many are open.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    enum class HandOver {
        // The running instance took the request.
        handedOver,
        // None runs (a socket left by one that died counts as none).
        noInstance,
        // One runs but did not answer in time.
        noAnswer,
        // The socket's folder is not safe to use: no hand-over either way.
        unavailable,
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user and $DISPLAY; empty when no safe
    // folder exists.
    static QString socketPath();

    // Asks the running instance to come forward.
    HandOver handOver(int timeoutMilliseconds = 3000);
    // Becomes the running instance; a stale socket is replaced. False when
    // the socket cannot be made.
    bool listen();

  signals:
    // Another launch asked this instance to come forward.
    void reopenRequested();

  private:
    void accept();
    void drop(QLocalSocket* socket);

    QString path_;
    // Open connections, oldest first; the server owns them and goes first.
    QList<QLocalSocket*> connections_;
    std::unique_ptr<QLocalServer> server_;
    std::unique_ptr<InstanceSocket::FileLock> lock_;
};

} // namespace paneprobe
