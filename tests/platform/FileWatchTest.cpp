#include "platform/FileWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace paneprobe;

namespace {

bool eventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Each way a writer changes the file is seen: made in a folder that did not
// exist, replaced by a rename, then written in place, the new inode's file
// included, then removed.
TEST(FileWatchTest, FollowsTheFileThroughRenamesAndWrites) {
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Paneprobe/settings.conf"));
    FileWatch watch(path);
    int changes = 0;
    QObject::connect(&watch, &FileWatch::changed, [&] { ++changes; });

    auto replace = [&](const QByteArray& text) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    };
    auto append = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(text);
    };
    auto seen = [&](auto write) {
        const int before = changes;
        write();
        return eventsUntil([&] { return changes > before; });
    };

    EXPECT_TRUE(seen([&] { replace("a=1\n"); }));
    EXPECT_TRUE(seen([&] { append("b=2\n"); }));
    EXPECT_TRUE(seen([&] { replace("a=3\n"); }));
    EXPECT_TRUE(seen([&] { append("b=4\n"); }));
    EXPECT_TRUE(seen([&] { QFile::remove(path); }));
}

} // namespace
