#include "app/shell/SingleInstance.h"

#include "platform/Logging.h"
#include "platform/desktop/InstanceSocket.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <chrono>
#include <utility>

namespace paneprobe {

namespace {

constexpr QByteArrayView request = "reopen\n";
constexpr QByteArrayView answer = "ok\n";
constexpr qint64 longestLine = 64;
// A start sends its line at once: a connection that stays silent this long
// is dropped, so idle connections cannot use up our descriptors.
constexpr std::chrono::milliseconds lineTimeout{3000};
// Connections open at once; a new one pushes out the oldest.
constexpr qsizetype mostConnections = 16;
// How often a closed server is opened again.
constexpr std::chrono::milliseconds relistenInterval{1000};

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), path_(socketPath()) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() {
    const InstanceSocket::SocketFolder folder = InstanceSocket::socketFolder(
        qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(QDir::tempPath()), QFile::encodeName(QDir::homePath()));
    if (!folder.refused.isEmpty()) {
        // Said once: the folder may have been put there to switch us off.
        static bool warned = false;
        if (!std::exchange(warned, true)) {
            if (folder.path.isEmpty())
                qCWarning(lcSocket).noquote()
                    << folder.refused << "is not a private folder of this user, and no other is at hand:"
                    << "each start of Paneprobe runs on its own.";
            else
                qCWarning(lcSocket).noquote()
                    << folder.refused << "is not a private folder of this user;"
                    << "the single-instance socket is in" << folder.path << "instead.";
        }
    }
    if (folder.path.isEmpty())
        return {};
    // One instance per display: a second seat or a nested server has its own.
    const QByteArray display = qgetenv("DISPLAY");
    return folder.path + QLatin1Char('/') +
           InstanceSocket::fileName(
               InstanceSocket::displayKey({display.constData(), size_t(display.size())}));
}

SingleInstance::HandOver SingleInstance::handOver(int timeoutMilliseconds) {
    if (path_.isEmpty())
        return HandOver::unavailable;
    // Held until listen(), so two launches at once cannot both take over.
    if (!lock_)
        lock_ = std::make_unique<InstanceSocket::FileLock>(QFile::encodeName(path_) + ".lock");

    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return HandOver::noInstance;
    if (!InstanceSocket::peerIsThisUser(socket.socketDescriptor()))
        return HandOver::unavailable;
    socket.write(request.data(), request.size());
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return HandOver::noAnswer;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMilliseconds))
            return HandOver::noAnswer;
    }
    return socket.readLine(longestLine) == answer ? HandOver::handedOver : HandOver::noAnswer;
}

bool SingleInstance::listen() {
    if (path_.isEmpty())
        return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = server_->listen(path_);
    if (!listening && server_->serverError() == QAbstractSocket::AddressInUseError) {
        // Left by an instance that ended without removing it: nobody answered
        // on it (handOver), and the lock keeps others from starting meanwhile.
        QLocalServer::removeServer(path_);
        listening = server_->listen(path_);
    }
    lock_.reset();
    if (!listening) {
        qCWarning(lcSocket).noquote()
            << "cannot listen on" << path_ << QStringLiteral("(%1):").arg(server_->errorString())
            << "each start of Paneprobe runs on its own.";
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Qt closes the server, and removes its socket, when accepting a
    // connection fails (out of descriptors, say): open it again.
    auto* watch = new QTimer(this);
    watch->setInterval(relistenInterval);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        if (server_->isListening() || server_->listen(path_))
            return;
        if (server_->serverError() == QAbstractSocket::AddressInUseError) {
            // Another start found no socket meanwhile and answers now.
            qCWarning(lcSocket).noquote() << "another Paneprobe now answers on" << path_;
            watch->stop();
        }
    });
    watch->start();
    return true;
}

void SingleInstance::drop(QLocalSocket* socket) {
    connections_.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!InstanceSocket::peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (connections_.size() >= mostConnections)
            drop(connections_.front());
        connections_.append(socket);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            connections_.removeOne(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(lineTimeout, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestLine)
                    drop(socket);
                return;
            }
            const bool reopen = socket->readLine(longestLine) == request;
            if (reopen)
                socket->write(answer.data(), answer.size());
            socket->disconnectFromServer();
            if (reopen)
                emit reopenRequested();
        });
    }
}

} // namespace paneprobe
