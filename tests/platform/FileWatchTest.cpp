#include "platform/FileWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <cstdio>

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

// A settings file that is a link into another folder, as a dotfiles checkout
// makes it: the watch follows the file the link names after each change,
// through renames over it in its own folder, which the link's folder never
// hears of, and through the link itself replaced by one into a third folder.
TEST(FileWatchTest, FollowsALinkedFileThroughItsFolderAndANewLink) {
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const QString first = dir.filePath(QStringLiteral("dotfiles/settings.conf"));
    const QString second = dir.filePath(QStringLiteral("other/settings.conf"));
    const QString path = dir.filePath(QStringLiteral("Paneprobe/settings.conf"));
    auto replace = [](const QString& file, const QByteArray& text) {
        QSaveFile save(file);
        return save.open(QIODevice::WriteOnly) && save.write(text) == text.size() && save.commit();
    };
    auto append = [](const QString& file, const QByteArray& text) {
        QFile out(file);
        return out.open(QIODevice::Append) && out.write(text) == text.size();
    };
    // A new link renamed over the old one.
    auto relink = [&](const QString& target) {
        const QString fresh = path + QStringLiteral(".new");
        return QFile::link(target, fresh) && ::rename(QFile::encodeName(fresh), QFile::encodeName(path)) == 0;
    };
    ASSERT_TRUE(replace(first, "a=0\n"));
    ASSERT_TRUE(replace(second, "a=10\n"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Paneprobe")));
    ASSERT_TRUE(QFile::link(first, path));

    FileWatch watch(path);
    int changes = 0;
    QObject::connect(&watch, &FileWatch::changed, [&] { ++changes; });

    const struct {
        const char* name;
        std::function<bool()> write;
    } steps[] = {
        {"renamed over in its folder", [&] { return replace(first, "a=1\n"); }},
        {"again", [&] { return replace(first, "a=2\n"); }},
        {"a third time", [&] { return replace(first, "a=3\n"); }},
        {"written in place", [&] { return append(first, "b=4\n"); }},
        {"the link replaced", [&] { return relink(second); }},
        {"renamed over in the new link's folder", [&] { return replace(second, "a=11\n"); }},
        {"written in place there", [&] { return append(second, "b=12\n"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = changes;
        ASSERT_TRUE(step.write());
        EXPECT_TRUE(eventsUntil([&] { return changes > before; }));
    }
}

} // namespace
