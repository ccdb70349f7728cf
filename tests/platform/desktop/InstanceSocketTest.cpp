// The system side of the single-instance socket: one key per X display
// whatever its spelling, and folders that only this user can enter.
#include "platform/desktop/InstanceSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
        // The same server reached through TCP on this machine.
        {"localhost:10.0", "10"},
        {"localhost:131", "131"},
        {"localhost:131.1", "131"},
        {"localhost.example.org:131", "localhost.example.org-131"},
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

TEST(InstanceSocket, SocketFolderRefusesFoldersOthersCanEnter) {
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
    fs::create_directory(root / "home");
    auto bytes = [](const fs::path& path) {
        return QFile::encodeName(QString::fromStdString(path.string()));
    };
    const fs::path temporary = root / "tmp" / ("paneprobe-" + std::to_string(getuid()));
    const QString inTemporary = QString::fromStdString(temporary.string());

    auto folderFor = [&](const fs::path& runtime) {
        return InstanceSocket::socketFolder(bytes(runtime), bytes(root / "tmp"), bytes(root / "home"));
    };
    EXPECT_EQ(folderFor(root / "private").path, QString::fromStdString((root / "private").string()));
    // Open to the group, a symbolic link, relative or missing: the private
    // folder in the temporary folder instead, made on first use.
    for (const fs::path& runtime : {root / "open", root / "link", fs::path("relative"), fs::path()}) {
        SCOPED_TRACE(runtime.string());
        const auto folder = folderFor(runtime);
        EXPECT_EQ(folder.path, inTemporary);
        EXPECT_EQ(folder.refused, QString());
    }
    EXPECT_TRUE(InstanceSocket::isPrivateFolder(bytes(temporary)));

    // When someone else got there first, the folder in the temporary folder
    // is refused, and a private one in the home folder's cache is used.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const fs::path inHome = root / "home" / ".cache" / (std::string("paneprobe-") + host);
    using Spoil = std::function<void()>;
    const std::pair<const char*, Spoil> spoiled[] = {
        {"open to everyone", [&] { fs::permissions(temporary, fs::perms::all, fs::perm_options::replace); }},
        {"a link to a private folder",
         [&] {
             fs::remove_all(temporary);
             fs::create_directory_symlink(root / "private", temporary);
         }},
        {"a file",
         [&] {
             fs::remove_all(temporary);
             std::ofstream(temporary.string()) << "x";
         }},
    };
    for (const auto& [name, spoil] : spoiled) {
        SCOPED_TRACE(name);
        fs::remove_all(temporary);
        fs::create_directory(temporary);
        fs::permissions(temporary, fs::perms::owner_all, fs::perm_options::replace);
        spoil();
        const auto folder = folderFor(root / "open");
        EXPECT_EQ(folder.path, QString::fromStdString(inHome.string()));
        EXPECT_EQ(folder.refused, inTemporary);
        EXPECT_TRUE(InstanceSocket::isPrivateFolder(bytes(inHome)));
    }

    // Nowhere safe: no folder, and the refused one is named.
    const auto nowhere = InstanceSocket::socketFolder({}, bytes(root / "tmp"), bytes("relative-home"));
    EXPECT_EQ(nowhere.path, QString());
    EXPECT_EQ(nowhere.refused, inTemporary);
}

} // namespace
} // namespace paneprobe
