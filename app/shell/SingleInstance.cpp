#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe {

namespace {

constexpr QByteArrayView request = "reopen\n";
constexpr QByteArrayView answer = "ok\n";
constexpr qint64 longestLine = 64;

// A folder only this user can enter: ours, not a symbolic link, closed to others.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// The user at the other end of a connected local socket.
bool peerIsThisUser(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), path_(socketPath()) {}

SingleInstance::~SingleInstance() {
    if (lock_ >= 0)
        close(lock_);
}

QString SingleInstance::socketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray folder;
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        folder = runtime;
    } else {
        folder = QFile::encodeName(QDir::tempPath()) + "/paneprobe-" + QByteArray::number(getuid());
        if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        if (!isPrivateFolder(folder))
            return {};
    }
    return QFile::decodeName(folder) + QStringLiteral("/com.kelpforge.Paneprobe.socket");
}

SingleInstance::HandOver SingleInstance::handOver(int timeoutMilliseconds) {
    if (path_.isEmpty())
        return HandOver::unavailable;
    // Held until listen(), so two launches at once cannot both take over.
    if (lock_ < 0) {
        const QByteArray lockPath = QFile::encodeName(path_) + ".lock";
        lock_ = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_ >= 0)
            flock(lock_, LOCK_EX);
    }

    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return HandOver::noInstance;
    if (!peerIsThisUser(socket.socketDescriptor()))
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
    if (lock_ >= 0) {
        close(lock_);
        lock_ = -1;
    }
    if (listening)
        connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return listening;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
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
