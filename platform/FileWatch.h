#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace paneprobe {

// Tells when a file may have changed: written in place, replaced by a
// rename, created or removed. The file's folder is watched too, so a file
// that does not exist yet, or one replaced by a new inode, is still followed.
class FileWatch : public QObject {
    Q_OBJECT

  public:
    // Makes the folder when it is missing, so that it can be watched.
    explicit FileWatch(QString filePath, QObject* parent = nullptr);

    const QString& filePath() const { return path_; }

  signals:
    void changed();

  private:
    // Watches the file again: a rename over it leaves the old inode watched.
    void follow();

    QString path_;
    QFileSystemWatcher watcher_;
};

} // namespace paneprobe
