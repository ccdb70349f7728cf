/*
 * Watches the file's folder for its whole life and the file itself whenever it exists. On any file
 * or folder event it re-follows the file before emitting changed, so a file that is created,
 * removed or renamed over is watched afresh.
 */
#include "platform/FileWatch.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace paneprobe {

FileWatch::FileWatch(QString filePath, QObject* parent) : QObject(parent), path_(std::move(filePath)) {
    const QString folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    watcher_.addPath(folder);
    follow();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        follow();
        emit changed();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        follow();
        emit changed();
    });
}

void FileWatch::follow() {
    watcher_.removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

} // namespace paneprobe
