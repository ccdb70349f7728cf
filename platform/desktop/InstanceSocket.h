#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// What the single-instance socket needs of the system: the display it is
// for, a folder only this user can enter, the user at the other end of a
// connection, and a lock that keeps two starts apart.
namespace InstanceSocket {

// The X display a display name (as in $DISPLAY or -display) names, spelled
// the same for every way of writing it: the screen is left out and a local
// name ("", "unix", "localhost") has no host, so ":92", ":92.0", "unix:92"
// and "localhost:92" all give "92", while "example.org:3.1" gives
// "example.org-3". Characters other than letters, digits, "." and "-" in a
// host are written as "%XX". Absent when the text is not a display name.
std::optional<std::string> displayKey(std::string_view displayName);

// The socket's file name for a display key; without one, the name that
// stands for no display.
QString fileName(const std::optional<std::string>& displayKey);

// A folder this user owns that is not a symbolic link and is closed to
// everyone else.
bool isPrivateFolder(const QByteArray& path);

// Where the socket lives, and the folder that was refused on the way there.
struct SocketFolder {
    // Empty when no safe folder was found.
    QString path;
    // The folder in the temporary folder when it is not private: someone
    // else made it, opened it up or put a link in its place.
    QString refused;
};

// The folder for the socket: `runtimeDirectory` when it is absolute and
// private; else a private folder "paneprobe-<uid>" in `temporaryFolder`, made
// when missing; else, when that one is not private, a private folder
// ".cache/paneprobe-<host name>" in `homeFolder`, made when missing (the home
// folder may be shared by several machines).
SocketFolder socketFolder(const QByteArray& runtimeDirectory, const QByteArray& temporaryFolder,
                          const QByteArray& homeFolder);

// Whether the process at the other end of a connected local socket runs as
// this user.
bool peerIsThisUser(qintptr descriptor);

// An exclusive lock on a file of this user, taken at construction (waiting
// for another holder) and given back when the object goes. A path that is a
// symbolic link is not followed: nothing is locked then.
class FileLock {
  public:
    explicit FileLock(const QByteArray& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return descriptor_.valid(); }

  private:
    UniqueFd descriptor_;
};

} // namespace InstanceSocket

} // namespace paneprobe
