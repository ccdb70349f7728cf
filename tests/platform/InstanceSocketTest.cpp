// The system side of the single-instance socket: one key per X display
// whatever its spelling, and folders that only this user can enter.
#include "platform/InstanceSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace paneprobe {
namespace {

TEST(InstanceSocket, DisplayKeyIsTheSameForEverySpellingOfADisplay) {
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {":92", "92"},
        {":92.0", "92"},
        {":92.1", "92"},
        {"unix:92", "92"},
        {"unix:92.0", "92"},
        {":9", "9"},
        {"localhost:10.0", "localhost-10"},
        {"example.org:3.1", "example.org-3"},
        {"host_1:3", "host%5F1-3"},
        {"", std::nullopt},
        {"92", std::nullopt},
        {":", std::nullopt},
        {":x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceSocket::displayKey(c.name), c.expected) << c.name;
    // Two displays never share a socket.
    EXPECT_NE(InstanceSocket::fileName(InstanceSocket::displayKey(":91")),
              InstanceSocket::fileName(InstanceSocket::displayKey(":92")));
    EXPECT_NE(InstanceSocket::fileName(InstanceSocket::displayKey(":1")),
              InstanceSocket::fileName(std::nullopt));
}

TEST(InstanceSocket, PrivateFolderRefusesFoldersOthersCanEnter) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    namespace fs = std::filesystem;
    const fs::path root = base.path().toStdString();
    fs::create_directory(root / "private");
    fs::permissions(root / "private", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(root / "open");
    fs::permissions(root / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    fs::create_directory_symlink(root / "private", root / "link");
    fs::create_directory(root / "tmp");
    const QByteArray temporary = QFile::encodeName(QString::fromStdString((root / "tmp").string()));
    const QString fallback =
        QFile::decodeName(temporary) + QStringLiteral("/paneprobe-") + QString::number(getuid());

    auto folderFor = [&](const fs::path& runtime) {
        return InstanceSocket::privateFolder(QFile::encodeName(QString::fromStdString(runtime.string())),
                                             temporary);
    };
    EXPECT_EQ(folderFor(root / "private"), QString::fromStdString((root / "private").string()));
    // Open to the group, a symbolic link, relative or missing: the private
    // folder in the temporary folder instead, made on first use.
    EXPECT_EQ(folderFor(root / "open"), fallback);
    EXPECT_EQ(folderFor(root / "link"), fallback);
    EXPECT_EQ(folderFor("relative"), fallback);
    EXPECT_EQ(folderFor(""), fallback);
    EXPECT_TRUE(InstanceSocket::isPrivateFolder(QFile::encodeName(fallback)));

    // A fallback that someone opened up is not used.
    fs::permissions(fallback.toStdString(), fs::perms::owner_all | fs::perms::others_exec,
                    fs::perm_options::replace);
    EXPECT_EQ(folderFor(root / "open"), QString());
}

} // namespace
} // namespace paneprobe
