/*
 * Tests the login-item service and its autostart helpers against a temporary configuration folder.
 * Enabling writes a desktop entry whose Exec line starts this test binary with a login marker, and
 * disabling deletes it. State reports enabled only for an entry that starts this executable and is
 * not hidden. The fixture points XDG_CONFIG_HOME and HOME into a temporary directory before each
 * test and restores them afterwards, so the entry path is derived from those variables. Further
 * tests cover what may sit at the entry path, the fallback when the config home is unusable,
 * resolving a replaced executable, the marker argument, Exec quoting, and round trips through the
 * entry parser.
 */
#include "app/services/LoginItemService.h"

#include "platform/desktop/Autostart.h"
#include "platform/desktop/DesktopEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace paneprobe {
namespace {

// Reads the whole file in binary mode so the written text is compared byte for byte; the result is
// empty when nothing could be read.
std::string readFile(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const QString& path, const std::string& text) {
    // Parent folders are made first so a test can plant an entry, or something that blocks the
    // folder, before the service has ever run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << text;
}

// Each test gets configuration and home folders of its own.
class LoginItemServiceTest : public ::testing::Test {
  protected:
    // The environment must be set before any service call, because the entry path is derived from
    // XDG_CONFIG_HOME, or from HOME when that is unusable. executable_ is the path the written
    // Exec line must name, read from /proc/self/exe.
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        savedHome_ = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp_.filePath("config")));
        qputenv("HOME", QFile::encodeName(temp_.filePath("home")));
        executable_ = std::filesystem::read_symlink("/proc/self/exe").string();
    }

    // Puts back the values saved in SetUp so later tests see the outer environment.
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", savedConfig_);
        qputenv("HOME", savedHome_);
    }

    // The path every fixture test expects the entry at, under config/autostart inside the
    // temporary folder.
    QString entry() const { return temp_.filePath("config/autostart/com.kelpforge.Paneprobe.desktop"); }

    // Returns 0 when stat fails, which the tests treat as no file at the path.
    static ino_t inode(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }

    // Removed together with everything the test wrote when the fixture is destroyed.
    QTemporaryDir temp_;
    QByteArray savedConfig_;
    QByteArray savedHome_;
    std::string executable_;
};

TEST_F(LoginItemServiceTest, EnablingWritesTheAutostartEntry) {
    // A fresh temporary folder has no entry, so the state starts as disabled.
    EXPECT_EQ(LoginItemService::state(), LoginItemService::State::disabled());
    EXPECT_EQ(Autostart::entryPath(), entry());

    // set answers std::nullopt on success and an error text otherwise.
    EXPECT_EQ(LoginItemService::set(true), std::nullopt);
    // The expected text is built with quoteExecArgument, so the comparison also holds for
    // executable paths that need quoting.
    EXPECT_EQ(readFile(entry()), "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Paneprobe\n"
                                 "Exec=" +
                                     Autostart::quoteExecArgument(executable_) +
                                     " --launched-at-login\n"
                                     "Icon=com.kelpforge.Paneprobe\n"
                                     "Terminal=false\n");
    // Parsing the file back proves that the Exec line splits into exactly the executable and the
    // marker argument.
    const auto parsed = DesktopEntry::load(QFile::encodeName(entry()).toStdString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->exec, (std::vector<std::string>{executable_, "--launched-at-login"}));
    EXPECT_EQ(LoginItemService::state(), LoginItemService::State::enabled());

    // The folders we made are private.
    struct stat info {};
    // Checks only the permission bits: the autostart folder must be readable by its owner alone
    // (0700).
    ASSERT_EQ(::stat(QFile::encodeName(temp_.filePath("config/autostart")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LoginItemServiceTest, EnablingTwiceWritesOnce) {
    ASSERT_EQ(LoginItemService::set(true), std::nullopt);
    const ino_t first = inode(entry());
    ASSERT_NE(first, 0u);
    // Every write replaces the file by a new one (atomic rename).
    EXPECT_EQ(LoginItemService::set(true), std::nullopt);
    // The inode is unchanged after the second enable, so an entry that already matches is left
    // alone rather than written again.
    EXPECT_EQ(inode(entry()), first);
}

TEST_F(LoginItemServiceTest, DisablingRemovesTheEntry) {
    ASSERT_EQ(LoginItemService::set(true), std::nullopt);
    EXPECT_EQ(LoginItemService::set(false), std::nullopt);
    // Disabling deletes the file instead of marking it hidden.
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(LoginItemService::state(), LoginItemService::State::disabled());
    // Disabling when not registered does nothing and succeeds.
    EXPECT_EQ(LoginItemService::set(false), std::nullopt);
}

// Entries that do not start this copy are not its registration; enabling
// replaces them with ours.
TEST_F(LoginItemServiceTest, ForeignOrHiddenEntriesCountAsDisabled) {
    // The four cases are another executable, this executable without the marker, Hidden=true, and
    // the GNOME autostart-enabled key set to false. Each must read as disabled and then be
    // replaced by exactly entryText.
    const std::vector<std::string> entries{
        "[Desktop Entry]\nType=Application\nName=Paneprobe\nExec=/opt/other/paneprobe --launched-at-login\n",
        "[Desktop Entry]\nType=Application\nName=Paneprobe\nExec=" + executable_ + "\n",
        Autostart::entryText(executable_) + "Hidden=true\n",
        Autostart::entryText(executable_) + "X-GNOME-Autostart-enabled=false\n",
    };
    for (const auto& text : entries) {
        writeFile(entry(), text);
        EXPECT_EQ(LoginItemService::state(), LoginItemService::State::disabled()) << text;
        EXPECT_EQ(LoginItemService::set(true), std::nullopt) << text;
        EXPECT_EQ(readFile(entry()), Autostart::entryText(executable_)) << text;
        EXPECT_EQ(LoginItemService::state(), LoginItemService::State::enabled()) << text;
    }
}

// What is at the entry's place may be anything: only a regular file of
// sensible size is read, without blocking on a FIFO or reading /dev/zero.
TEST_F(LoginItemServiceTest, AnEntryThatIsNotARegularFileIsNotRead) {
    // The symlink and FIFO cases need the autostart folder to exist already.
    QDir().mkpath(QFileInfo(entry()).absolutePath());
    const std::string path = QFile::encodeName(entry()).toStdString();
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    // The cases are a link to /dev/zero (endless data), a FIFO (opening it would block), and a
    // valid entry padded with 2 << 20 = 2,097,152 filler bytes, so even a correct prefix does not
    // count once the file is too large.
    const Case cases[] = {
        {"symbolic link to /dev/zero", [&] { return ::symlink("/dev/zero", path.c_str()) == 0; }},
        {"FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"file of 2 MiB",
         [&] {
             writeFile(entry(), Autostart::entryText(executable_) + std::string(2 << 20, '#'));
             return true;
         }},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        // unlink clears the previous case first, because symlink and mkfifo fail if the path is
        // taken.
        ASSERT_TRUE(c.make()) << c.name;
        EXPECT_EQ(Autostart::status(), Autostart::Status::notRegistered) << c.name;
    }
    ::unlink(path.c_str());
}

TEST_F(LoginItemServiceTest, WriteFailureIsAnsweredAndNothingChanges) {
    // A file where the autostart folder should be.
    writeFile(temp_.filePath("config/autostart"), "");
    const auto error = LoginItemService::set(true);
    ASSERT_TRUE(error.has_value());
    // The error must carry some text, not merely be present.
    EXPECT_FALSE(error->empty());
    // After the failed enable, state is still disabled, so no partial entry may be left behind.
    EXPECT_EQ(LoginItemService::state(), LoginItemService::State::disabled());
}

TEST_F(LoginItemServiceTest, UnsetOrRelativeConfigHomeFallsBackToHome) {
    const QString fallback = temp_.filePath("home/.config/autostart/com.kelpforge.Paneprobe.desktop");
    // An empty value and a relative path are both ignored, giving HOME/.config/autostart.
    for (const char* value : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(Autostart::entryPath(), fallback) << value;
    }
    // An unset variable falls back the same way, and set(true) then really writes at the fallback
    // path.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Autostart::entryPath(), fallback);
    EXPECT_EQ(LoginItemService::set(true), std::nullopt);
    EXPECT_TRUE(QFile::exists(fallback));
}

// A program replaced on disk while it runs (an update) is still at its
// path; one that was removed is not.
TEST(AutostartExecutable, ReplacedProgramsAreFoundAtTheirPath) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string root = folder.path().toStdString();
    // Makes an owner-executable shell script, because executableAt accepts only executable regular
    // files.
    auto program = [&](const std::string& name) {
        const std::string path = root + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const std::string updated = program("updated");
    const std::string odd = program("odd (deleted)");
    const std::string plain = root + "/plain";
    std::ofstream(plain) << "data\n";
    // Inputs look like /proc/self/exe link text. A " (deleted)" suffix is stripped only when the
    // remaining path is an existing executable. A real file whose name ends in " (deleted)" is
    // taken as is. A non-executable file, a directory, a relative path and the empty string give
    // nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {updated, updated},
        {updated + " (deleted)", updated},
        {root + "/removed (deleted)", std::nullopt},
        {odd, odd},
        {plain, std::nullopt},
        {root, std::nullopt},
        {"relative (deleted)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(Autostart::executableAt(link), expected) << link;
}

TEST(LoginItemLaunch, MarkerArgumentTellsALoginLaunch) {
    // Only an exact "--launched-at-login" after the first element counts, so the "=1" form is
    // false; the marker's position among other arguments does not matter.
    const std::vector<std::pair<QStringList, bool>> cases{
        {{"/usr/bin/paneprobe"}, false},
        {{"/usr/bin/paneprobe", "--launched-at-login"}, true},
        {{"/usr/bin/paneprobe", "--selftest", "--launched-at-login"}, true},
        {{"/usr/bin/paneprobe", "--launched-at-login=1"}, false},
        // The program name is not an argument.
        {{"--launched-at-login"}, false},
        {{}, false},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(Autostart::launchedAtLogin(arguments), expected) << arguments.join(' ').toStdString();
    // This test process was not started by the login item.
    EXPECT_FALSE(LoginItemService::launchedAtLogin());
}

TEST(AutostartExec, QuotingFollowsTheDesktopEntryRules) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/paneprobe", "/usr/bin/paneprobe"},
        {"/opt/My Apps/paneprobe", "\"/opt/My Apps/paneprobe\""},
        {"/opt/a\"b`c$d\\e", "\"/opt/a\\\"b\\`c\\$d\\\\e\""},
        {"/opt/it's(1)", "\"/opt/it's(1)\""},
        {"/opt/100%/p", "/opt/100%%/p"},
        {"/opt/100% sure/p", "\"/opt/100%% sure/p\""},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(Autostart::quoteExecArgument(argument), quoted) << argument;
    // escapeValue doubles the backslash and turns the newline and tab into \n and \t, but leaves
    // quotes and $ untouched.
    EXPECT_EQ(Autostart::escapeValue("\"a\\$b\"\n\t"), "\"a\\\\$b\"\\n\\t");
}

// What we write reads back as the same arguments.
TEST(AutostartExec, EntryTextRoundTripsThroughTheEntryReader) {
    // The paths include spaces, quote and shell characters, a tab, a newline and non-ASCII UTF-8,
    // so both escaping layers must undo each other exactly.
    for (const std::string path :
         {"/usr/bin/paneprobe", "/opt/My Apps/pane probe", "/opt/a\"b`c$d\\e/p", "/opt/tab\there/p",
          "/opt/new\nline/p", "/home/u/~x/;|&<>*?#/p", "/opt/été/p"}) {
        // The id and path arguments are not inspected here; only the parsed name and Exec
        // arguments are checked.
        const auto entry = DesktopEntry::parse(Autostart::entryText(path), "id", "path");
        ASSERT_TRUE(entry) << path;
        EXPECT_EQ(entry->exec, (std::vector<std::string>{path, "--launched-at-login"})) << path;
        EXPECT_EQ(entry->name, "Paneprobe");
    }
}

} // namespace
} // namespace paneprobe
