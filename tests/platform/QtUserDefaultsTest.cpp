/*
 * Tests a QSettings-backed UserDefaults over a real file in a temporary folder. Values written
 * through one instance are checked through a fresh instance over a copy of the file, so they must
 * have reached the disk. The fixture's path lies in folders that do not exist yet, and each
 * fromDisk call copies the current file under a new numbered name. The cases cover data and text
 * staying distinct, removal and empty keys, atomic replacement, writes made by others, instances
 * sharing one file, the SettingsStore built on top, suite names and their files, and settings
 * paths that are not regular files.
 */
#include "platform/QtUserDefaults.h"

#include "core/LifecyclePolicy.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace paneprobe;

namespace {

// Turns text into the byte vector UserDefaults uses for data values, byte for byte, with no
// terminator added.
UserDefaults::Data bytes(std::string_view text) {
    return UserDefaults::Data(text.begin(), text.end());
}

// Answers the inode of path, or 0 when stat fails, so a missing file reads as 0; callers assert a
// nonzero value before comparing.
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets a fresh temporary folder that goes away with the fixture, so no settings file is
// carried from one test to the next.
class QtUserDefaultsTest : public testing::Test {
  protected:
    QTemporaryDir dir;
    // The folder does not exist yet: the first write makes it.
    QString path = dir.path() + QStringLiteral("/nested/folder/test.conf");
    // Counts the copies made so far, so each one gets its own name: copy1.conf, then copy2.conf
    // and so on.
    int copies = 0;

    // Defaults read from a copy of the file, so the values must have reached
    // the disk rather than QSettings' per-process cache.
    std::shared_ptr<QtUserDefaults> fromDisk() {
        // The counter is raised before use, so the first copy is copy1.conf.
        QString copy = dir.path() + QStringLiteral("/copy%1.conf").arg(++copies);
        // QFile::copy does not overwrite an existing destination, which is why every copy needs a
        // distinct name.
        EXPECT_TRUE(QFile::copy(path, copy));
        return std::make_shared<QtUserDefaults>(copy);
    }
};

} // namespace

// Writes every case through one instance, lets it go, then reads each key through a copy: a key
// written as data must come back only as data and one written as text only as text, even text
// spelt like QSettings' @ByteArray form and data that looks like text.
TEST_F(QtUserDefaultsTest, KeepsDataAndTextApartOnDisk) {
    struct Case {
        const char* key;
        std::optional<UserDefaults::Data> data;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"json data", bytes(R"({"a":[1,2],"b":"x, y"})"), std::nullopt},
        {"binary data", UserDefaults::Data{0, 1, 0xFF, '\n', '\r', ')', '@'}, std::nullopt},
        {"empty data", UserDefaults::Data{}, std::nullopt},
        {"data that looks like text", bytes("@ByteArray(x)"), std::nullopt},
        {"text", std::nullopt, std::string("plain")},
        {"empty text", std::nullopt, std::string()},
        {"text that looks like data", std::nullopt, std::string("@ByteArray(abc)")},
        {"text with commas", std::nullopt, std::string("a, b; c = d")},
        {"text with lines", std::nullopt, std::string("one\ntwo\ttab \"quoted\"")},
        {"unicode text", std::nullopt, std::string("⌃⌥⌘W é")},
        {"text that looks like a Boolean", std::nullopt, std::string("true")},
    };
    {
        // The writer lives in its own block, so it is gone before fromDisk copies the file.
        QtUserDefaults writer(path);
        for (const Case& c : cases) {
            if (c.data)
                writer.setData(c.key, *c.data);
            else
                writer.setString(c.key, *c.text);
        }
    }
    auto reader = fromDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key answers exactly one of data and string; the other must be nullopt.
        EXPECT_EQ(reader->data(c.key), c.data);
        EXPECT_EQ(reader->string(c.key), c.text);
    }
    // A key that was never written answers no object at all.
    EXPECT_FALSE(reader->object("missing"));
}

// Numbers and Booleans set as objects read back as their text: 1234.5 as "1234.5", -88 as "-88"
// and true as "true".
TEST_F(QtUserDefaultsTest, NumbersAndBooleansComeBackAsText) {
    QtUserDefaults defaults(path);
    defaults.setObject("double", 1234.5);
    defaults.setObject("integer", std::int64_t{-88});
    defaults.setObject("flag", true);
    // The same in this process as from the file.
    auto disk = fromDisk();
    // The same three checks run on the writing instance and on the disk copy, both through the
    // UserDefaults interface.
    for (UserDefaults* reader :
         {static_cast<UserDefaults*>(&defaults), static_cast<UserDefaults*>(disk.get())}) {
        EXPECT_EQ(reader->string("double"), "1234.5");
        EXPECT_EQ(reader->string("integer"), "-88");
        EXPECT_EQ(reader->string("flag"), "true");
    }
}

// Removal of a real key, a missing key and refused keys; only the real key may disappear.
TEST_F(QtUserDefaultsTest, RemovesKeys) {
    QtUserDefaults defaults(path);
    defaults.setString("a", "1");
    defaults.setString("b", "2");
    defaults.removeObject("a");
    // Removing a key that was never set must change nothing.
    defaults.removeObject("missing");
    // An empty key would mean the whole file to QSettings.
    defaults.removeObject("");
    // A lone slash is refused as well, and setting the empty key must store nothing that a read of
    // it can find.
    defaults.removeObject("/");
    defaults.setString("", "ignored");
    EXPECT_FALSE(defaults.object(""));

    // Only a was removed; b must survive all the refused removals above.
    auto reader = fromDisk();
    EXPECT_FALSE(reader->object("a"));
    EXPECT_EQ(reader->string("b"), "2");
}

// Compares the inode before and after a second write; a write in place would keep the same inode.
TEST_F(QtUserDefaultsTest, WritesReplaceTheFileAtomically) {
    QtUserDefaults defaults(path);
    defaults.setString("a", "1");
    ino_t first = inode(path);
    ASSERT_NE(first, 0u);
    defaults.setString("a", "2");
    ino_t second = inode(path);
    ASSERT_NE(second, 0u);
    // QSaveFile writes a new file and renames it over the old one.
    EXPECT_NE(first, second);
    // Neither a temporary file nor a lock file is left behind.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"test.conf"});
}

// Rewrites the file behind the instance's back and expects the next read to see it, so reads
// cannot answer from a cached copy; b uses the @ByteArray spelling and must come back as data.
TEST_F(QtUserDefaultsTest, SeesChangesMadeByOtherProcesses) {
    QtUserDefaults defaults(path);
    defaults.setString("a", "old");
    ASSERT_EQ(defaults.string("a"), "old");

    // Truncating keeps the same file and only replaces its contents.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\na=changed elsewhere\nb=@ByteArray(xyz)\n");
    file.close();

    EXPECT_EQ(defaults.string("a"), "changed elsewhere");
    EXPECT_EQ(defaults.data("b"), bytes("xyz"));
}

// Two instances over one path: a write or a removal through either one is seen by the other at
// once.
TEST_F(QtUserDefaultsTest, InstancesOverOneFileShareWrites) {
    QtUserDefaults a(path);
    QtUserDefaults b(path);
    a.setData("k", bytes("1"));
    EXPECT_EQ(b.data("k"), bytes("1"));
    b.removeObject("k");
    EXPECT_FALSE(a.object("k"));
}

// SettingsStore saves its settings through QtUserDefaults, loads them from a disk copy and from a
// second store, and reset clears them everywhere.
TEST_F(QtUserDefaultsTest, SettingsStoreRoundTrip) {
    auto defaults = std::make_shared<QtUserDefaults>(path);
    SettingsStore store(defaults);
    // An empty file loads as default AppSettings.
    EXPECT_EQ(store.load(), AppSettings());

    AppSettings s;
    s.showMenuBarIcon = true;
    s.highlightColor = HighlightColor::systemAccent;
    s.globalShortcut = HotKeySpec{0, 256 | 512, "⇧⌘A"};
    s.timedDelaySeconds = 7;
    store.save(s);

    // The store saves 7 seconds of delay, but 5 is the value expected back on load.
    AppSettings want = s;
    want.timedDelaySeconds = 5;
    SettingsStore diskStore(fromDisk());
    EXPECT_EQ(diskStore.load(), want);
    // The entry is data, not text.
    EXPECT_TRUE(diskStore.defaults()->data(SettingsStore::key));
    // The entry is stored as data, so reading it as text must give nothing.
    EXPECT_FALSE(diskStore.defaults()->string(SettingsStore::key));

    // A second store over other defaults of the same file sees saves at once.
    SettingsStore other(std::make_shared<QtUserDefaults>(path));
    // A second store with its own QtUserDefaults over the same path loads what the first saved,
    // and a save through either is seen by the other.
    EXPECT_EQ(other.load(), want);
    want.rankingPreference = RankingPreference::smallest;
    other.save(want);
    EXPECT_EQ(store.load(), want);

    // reset must remove the entry from the file itself, so the other store and a fresh disk copy
    // both load defaults.
    store.reset();
    EXPECT_EQ(other.load(), AppSettings());
    EXPECT_FALSE(fromDisk()->object(SettingsStore::key));
}

// Settings encoded correctly but stored as text instead of data are not accepted: the disk copy
// and the writing instance both load defaults.
TEST_F(QtUserDefaultsTest, SettingsAsTextLoadAsDefaults) {
    auto defaults = std::make_shared<QtUserDefaults>(path);
    AppSettings s;
    s.showMenuBarIcon = true;
    defaults->setString(SettingsStore::key, *s.encode());
    EXPECT_EQ(SettingsStore(fromDisk()).load(), AppSettings());
    EXPECT_EQ(SettingsStore(defaults).load(), AppSettings());
}

// The legacy position and visibility are written in one instance; migration then runs in a second
// one.
TEST_F(QtUserDefaultsTest, MigratesTheStatusItemPosition) {
    const std::string legacyPosition = MenuBarItemName::positionKey(MenuBarItemName::legacy);
    const std::string legacyVisible = MenuBarItemName::visibilityKey(MenuBarItemName::legacy);
    {
        QtUserDefaults defaults(path);
        defaults.setObject(legacyPosition, 1234.5);
        defaults.setObject(legacyVisible, false);
    }
    // A new instance reads what the first one left in the file.
    QtUserDefaults defaults(path);
    // Migration must copy the legacy position to the current key, readable as the text "1234.5",
    // and remove both legacy keys, including the visibility key.
    MenuBarItemName::migrateLegacyPosition(defaults);
    auto reader = fromDisk();
    EXPECT_EQ(reader->string(MenuBarItemName::positionKey(MenuBarItemName::current)), "1234.5");
    EXPECT_FALSE(reader->object(legacyPosition));
    EXPECT_FALSE(reader->object(legacyVisible));
}

// A settings file that is a FIFO or a device is neither read (which would
// block or never end) nor replaced.
TEST_F(QtUserDefaultsTest, ASettingsFileThatIsNotARegularFileIsLeftAlone) {
    // One path is a FIFO and the other a symbolic link to /dev/zero; reading either as a file
    // would block or never end.
    const std::string fifo = QFile::encodeName(dir.path() + QStringLiteral("/fifo.conf")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = QFile::encodeName(dir.path() + QStringLiteral("/zero.conf")).toStdString();
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // For each one, reads answer nothing, a write leaves the key unreadable, and lstat shows that
    // the path was not replaced by a regular file.
    for (const std::string& file : {fifo, zero}) {
        QtUserDefaults defaults(QString::fromStdString(file));
        EXPECT_EQ(defaults.object("key"), std::nullopt) << file;
        defaults.setString("key", "value");
        EXPECT_EQ(defaults.object("key"), std::nullopt) << file;
        struct stat info {};
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << file;
    }
    // A regular file at the same place is read again.
    ::unlink(fifo.c_str());
    // Once the FIFO is unlinked, the same path works as an ordinary settings file again.
    QtUserDefaults defaults(QString::fromStdString(fifo));
    defaults.setString("key", "value");
    EXPECT_EQ(defaults.object("key"), UserDefaults::Object(std::string("value")));
}

// Names with dots, spaces, non-ASCII letters or a leading dot are accepted as suite names.
TEST(QtUserDefaultsSuites, SuiteNames) {
    for (const char* name : {"com.kelpforge.Paneprobe.tour", "x", "name with spaces", "ünïcode", ".hidden"}) {
        EXPECT_TRUE(QtUserDefaults::isValidSuiteName(name)) << name;
    }
    // Refused: the empty name, dot and dot-dot, any name with a slash, backslash, newline or NUL,
    // the standard domain's own name and NSGlobalDomain; suite() answers nothing for each of them.
    for (std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("../escape"),
          std::string_view("a/b"), std::string_view("a\\b"), std::string_view("a\nb"),
          std::string_view("a\0b", 3), std::string_view("com.kelpforge.Paneprobe"),
          std::string_view("NSGlobalDomain")}) {
        EXPECT_FALSE(QtUserDefaults::isValidSuiteName(name)) << name;
        EXPECT_FALSE(QtUserDefaults::suite(name)) << name;
    }
    // A name of 201 characters is refused.
    EXPECT_FALSE(QtUserDefaults::isValidSuiteName(std::string(201, 'a')));
}

// The standard domain and suites map to files in a folder under XDG_CONFIG_HOME, and removing a
// domain deletes its file.
TEST(QtUserDefaultsSuites, DomainFilesUnderTheConfigFolder) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Skipped without XDG_CONFIG_HOME, so the test never writes into the user's real configuration
    // folder.
    if (config.isEmpty())
        GTEST_SKIP() << "needs a private XDG_CONFIG_HOME";

    EXPECT_EQ(QtUserDefaults::standard()->fileName(), config + "/Paneprobe/com.kelpforge.Paneprobe.conf");
    // standard() must answer the same shared object on every call.
    EXPECT_EQ(QtUserDefaults::standard(), QtUserDefaults::standard());

    // The pid in the name keeps concurrent runs from sharing a suite file.
    std::string name = "com.kelpforge.Paneprobe.test-" + std::to_string(::getpid());
    QString file = config + "/Paneprobe/" + QString::fromStdString(name) + ".conf";
    auto suite = QtUserDefaults::suite(name);
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->fileName(), file);
    // The first write creates the file; a fresh suite() for the same name reads the value back.
    suite->setData("k", bytes("v"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QtUserDefaults::suite(name)->data("k"), bytes("v"));

    // Removing the domain deletes its file, and afterwards both the old instance and a new one
    // read nothing.
    QtUserDefaults::removePersistentDomain(name);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(suite->object("k"));
    EXPECT_FALSE(QtUserDefaults::suite(name)->object("k"));
}

// Removing a domain under a refused name must not delete a file it could reach.
TEST(QtUserDefaultsSuites, RemovingARefusedDomainDeletesNothing) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        GTEST_SKIP() << "needs a private XDG_CONFIG_HOME";

    // The file lies next to the folder of domains, which is where ../outside would lead if that
    // name were not refused.
    QDir().mkpath(config);
    QString outside = config + "/outside.conf";
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();

    // Neither name is a valid suite name, so neither call may delete anything, and the planted
    // file must survive.
    QtUserDefaults::removePersistentDomain("../outside");
    QtUserDefaults::removePersistentDomain("");
    EXPECT_TRUE(QFile::exists(outside));
    // Removes the planted file so nothing is left in the configuration folder.
    QFile::remove(outside);
}
