// The system side of the single-instance socket: display names, private
// folders, peer credentials and the start lock.
#include "platform/desktop/InstanceSocket.h"

#include <QFile>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe::InstanceSocket {

std::optional<std::string> displayKey(std::string_view displayName) {
    if (displayName.empty())
        return std::nullopt;
    const std::string name(displayName);
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(name.c_str(), &host, &display, &screen))
        return std::nullopt;
    const std::string hostName = host ? host : "";
    std::free(host);

    std::string key;
    // "unix" names the local socket, as an empty host does; "localhost"
    // reaches the same server through TCP.
    if (!hostName.empty() && hostName != "unix" && hostName != "localhost") {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (const unsigned char c : hostName) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '-';
            if (plain) {
                key += static_cast<char>(c);
            } else {
                key += '%';
                key += hex[c >> 4];
                key += hex[c & 0xF];
            }
        }
        key += '-';
    }
    key += std::to_string(display);
    return key;
}

QString fileName(const std::optional<std::string>& key) {
    if (!key)
        return QStringLiteral("com.kelpforge.Paneprobe.socket");
    return QStringLiteral("com.kelpforge.Paneprobe.display-") + QString::fromStdString(*key) +
           QStringLiteral(".socket");
}

bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

namespace {

// The folder, made when missing; empty when it is not private.
QString madePrivate(const QByteArray& folder) {
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

QByteArray hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

SocketFolder socketFolder(const QByteArray& runtimeDirectory, const QByteArray& temporaryFolder,
                          const QByteArray& homeFolder) {
    if (runtimeDirectory.startsWith('/') && isPrivateFolder(runtimeDirectory))
        return {QFile::decodeName(runtimeDirectory), {}};
    const QByteArray temporary = temporaryFolder + "/paneprobe-" + QByteArray::number(getuid());
    if (QString folder = madePrivate(temporary); !folder.isEmpty())
        return {folder, {}};
    // Someone else made it, opened it up or put a link there first. The home
    // folder may be shared by several machines: each has a folder of its own.
    SocketFolder fallback{{}, QFile::decodeName(temporary)};
    if (homeFolder.startsWith('/')) {
        const QByteArray cache = homeFolder + "/.cache";
        mkdir(cache.constData(), 0700);
        fallback.path = madePrivate(cache + "/paneprobe-" + hostName());
    }
    return fallback;
}

bool peerIsThisUser(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

FileLock::FileLock(const QByteArray& path)
    : descriptor_(open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (!descriptor_.valid())
        return;
    int status;
    do {
        status = flock(descriptor_.get(), LOCK_EX);
    } while (status != 0 && errno == EINTR);
    if (status != 0)
        descriptor_.reset();
}

FileLock::~FileLock() = default;

} // namespace paneprobe::InstanceSocket
