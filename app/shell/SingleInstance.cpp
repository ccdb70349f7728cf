#include "app/shell/SingleInstance.h"

#include "platform/InstanceSocket.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace paneprobe {

namespace {

constexpr QByteArrayView request = "reopen\n";
constexpr QByteArrayView answer = "ok\n";
constexpr qint64 longestLine = 64;

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), path_(socketPath()) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() {
    const QString folder =
        InstanceSocket::privateFolder(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(QDir::tempPath()));
    if (folder.isEmpty())
        return {};
    // One instance per display: a second seat or a nested server has its own.
    const QByteArray display = qgetenv("DISPLAY");
    return folder + QLatin1Char('/') +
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
    if (listening)
        connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return listening;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!InstanceSocket::peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestLine)
                    socket->abort();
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
