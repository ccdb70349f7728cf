/*
 * Tests SettingsStore, which keeps AppSettings as one JSON data entry under SettingsStore::key in
 * an InMemoryUserDefaults it shares. Each test gets a fresh defaults object and a store over it;
 * tests that need a second writer build another store over the same defaults. Loads must fall back
 * to AppSettings() for a missing, undecodable or wrongly kinded entry without touching it. Saves
 * must write normalised values. saveChange must merge into what is stored only the members one
 * edit changed against the record it started from.
 */
#include "core/SettingsStore.h"

#include <gtest/gtest.h>

using namespace paneprobe;
using nlohmann::json;

namespace {

// Byte vector of the text, used to plant raw entries directly in the defaults, including ones that
// are not JSON at all.
UserDefaults::Data bytes(std::string_view text) {
    return UserDefaults::Data(text.begin(), text.end());
}

class SettingsStoreTest : public testing::Test {
  protected:
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    SettingsStore store{defaults};

    // Parses the stored entry; a missing entry fails the expectation but still yields a null json,
    // so the calling test runs on to its remaining checks.
    json storedJson() const {
        auto data = defaults->data(SettingsStore::key);
        EXPECT_TRUE(data);
        return data ? json::parse(data->begin(), data->end()) : json();
    }
};

} // namespace

TEST_F(SettingsStoreTest, NothingStoredLoadsTheDefaults) {
    EXPECT_EQ(SettingsStore::key, "Paneprobe.settings.v1");
    EXPECT_EQ(store.load(), AppSettings());
    // Loading when there is no entry must not create one.
    EXPECT_FALSE(defaults->object(SettingsStore::key));
}

TEST_F(SettingsStoreTest, SavesAndLoadsNormalisedSettings) {
    AppSettings s;
    s.showMenuBarIcon = true;
    s.highlightColor = HighlightColor::orange;
    s.timedDelaySeconds = 7;
    s.highlightThickness = 0.2;
    s.autoRefreshInterval = 3.0;
    store.save(s);

    // The save normalises 7 to 5, 0.2 to 1.0 and 3.0 to 2.0, so the loaded record differs from the
    // saved one in just these three members.
    AppSettings want = s;
    want.timedDelaySeconds = 5;
    want.highlightThickness = 1.0;
    want.autoRefreshInterval = 2.0;
    EXPECT_EQ(store.load(), want);

    // The entry itself holds the normalised values, as compact JSON data.
    auto data = defaults->data(SettingsStore::key);
    ASSERT_TRUE(data);
    std::string text(data->begin(), data->end());
    // No space or line break anywhere in the text means the JSON was written compact rather than
    // pretty-printed.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    json stored = storedJson();
    // 19 members stored although only five were set here, so the save writes the whole record and
    // not just what differs from the defaults.
    EXPECT_EQ(stored.size(), 19u);
    EXPECT_EQ(stored["timedDelaySeconds"], json(5));
    EXPECT_EQ(stored["highlightThickness"], json(1.0));
    EXPECT_EQ(stored["autoRefreshInterval"], json(2.0));
}

TEST_F(SettingsStoreTest, SavingNonFiniteNumbersStoresTheirNormalisedValues) {
    AppSettings s;
    s.highlightThickness = std::numeric_limits<double>::quiet_NaN();
    s.autoRefreshInterval = std::numeric_limits<double>::infinity();
    store.save(s);
    // NaN and infinity normalise to the default values, so the whole record loads back equal to
    // AppSettings(); the entry holds the thickness as 3.0.
    EXPECT_EQ(store.load(), AppSettings());
    EXPECT_EQ(storedJson()["highlightThickness"], json(3.0));
}

TEST_F(SettingsStoreTest, ResetRemovesTheEntry) {
    AppSettings s;
    s.launchAtLogin = true;
    store.save(s);
    ASSERT_EQ(store.load(), s);
    store.reset();
    EXPECT_EQ(store.load(), AppSettings());
    EXPECT_FALSE(defaults->object(SettingsStore::key));
    // A reset with no entry is a no-op and leaves nothing behind.
    store.reset(); // nothing to remove
    EXPECT_FALSE(defaults->object(SettingsStore::key));
}

TEST_F(SettingsStoreTest, UndecodableEntriesLoadAsDefaultsAndStay) {
    // Bytes that are not JSON, JSON that is not an object, and a truncated object: none of these
    // decodes to settings.
    for (std::string_view text :
         {"not json", "", "[1,2]", "\"text\"", "{\"showMenuBarIcon\":", "\xff\xfe{}"}) {
        defaults->setData(SettingsStore::key, bytes(text));
        EXPECT_EQ(store.load(), AppSettings()) << text;
        // Load leaves the unreadable entry byte for byte as it was rather than overwriting it with
        // the defaults.
        EXPECT_EQ(defaults->data(SettingsStore::key), bytes(text)) << text;
    }
}

TEST_F(SettingsStoreTest, MissingMembersTakeTheirDefaults) {
    // Thickness 20 loads as 8.0 while a delay of 10 is kept as is; every member absent from the
    // JSON takes its value from AppSettings().
    defaults->setData(SettingsStore::key,
                      bytes(R"({"showMenuBarIcon":true,"highlightThickness":20,"timedDelaySeconds":10})"));
    AppSettings want;
    want.showMenuBarIcon = true;
    want.highlightThickness = 8.0;
    want.timedDelaySeconds = 10;
    EXPECT_EQ(store.load(), want);
}

TEST_F(SettingsStoreTest, ValuesOfAnotherKindLoadAsDefaults) {
    // Valid settings JSON, but as text rather than data.
    AppSettings s;
    s.showMenuBarIcon = true;
    // The same JSON stored with the string kind is not read as settings by load, and neither is a
    // plain integer object.
    defaults->setString(SettingsStore::key, *s.encode());
    EXPECT_EQ(store.load(), AppSettings());
    defaults->setObject(SettingsStore::key, std::int64_t{1});
    EXPECT_EQ(store.load(), AppSettings());

    // A save replaces the foreign value.
    store.save(s);
    EXPECT_EQ(store.load(), s);
}

TEST_F(SettingsStoreTest, StoresOverTheSameDefaultsShareTheirSaves) {
    SettingsStore other(defaults);
    AppSettings s;
    s.rankingPreference = RankingPreference::frontmost;
    store.save(s);
    // A save through one store is seen by a load through the other, and a reset through either
    // clears the entry for both.
    EXPECT_EQ(other.load(), s);
    s.globalShortcut = HotKeySpec{0, 256, "⌘A"};
    other.save(s);
    EXPECT_EQ(store.load(), s);
    other.reset();
    EXPECT_EQ(store.load(), AppSettings());
}

// Two writers whose records were loaded before either changed anything: each
// change keeps what the other stored meanwhile.
TEST_F(SettingsStoreTest, AChangeWritesOnlyItsOwnMembers) {
    SettingsStore other(defaults);
    const AppSettings loaded = store.load();

    AppSettings mine = loaded;
    mine.showMenuBarIcon = true;
    // saveChange returns what is now stored: with nothing stored yet, the loaded defaults plus the
    // one member that changed.
    EXPECT_EQ(store.saveChange(loaded, mine), mine);

    AppSettings theirs = loaded;
    theirs.timedDelaySeconds = 10;
    theirs.globalShortcut = HotKeySpec{0, 256, "⌘A"};
    AppSettings both = mine;
    both.timedDelaySeconds = 10;
    both.globalShortcut = theirs.globalShortcut;
    // other's record predates mine, yet the result keeps mine's showMenuBarIcon, because only the
    // delay and shortcut differ from loaded and only those are written.
    EXPECT_EQ(other.saveChange(loaded, theirs), both);
    EXPECT_EQ(store.load(), both);

    // A member both change: the later change stays. A member the change
    // leaves alone keeps the stored value even where the record differs.
    AppSettings back = both;
    back.showMenuBarIcon = false;
    // back differs from both only in showMenuBarIcon, so just that member is written, false over
    // the stored true.
    EXPECT_FALSE(other.saveChange(both, back).showMenuBarIcon);
    AppSettings stale = loaded;
    stale.timedDelaySeconds = 3;
    // stale changes only the delay against loaded, so 3 replaces the stored 10, while the shortcut
    // other saved stays even though stale still holds loaded's empty shortcut.
    const AppSettings stored = store.saveChange(loaded, stale);
    EXPECT_EQ(stored.timedDelaySeconds, 3);
    EXPECT_EQ(stored.globalShortcut, theirs.globalShortcut);
    EXPECT_FALSE(stored.showMenuBarIcon);

    // Out-of-range values are stored normalised; an undecodable entry is
    // replaced by the change over the defaults.
    defaults->setData(SettingsStore::key, bytes("not json"));
    AppSettings slow = loaded;
    slow.timedDelaySeconds = 7;
    slow.redactSensitiveData = false;
    AppSettings expected;
    expected.redactSensitiveData = false;
    // The delay 7 normalises to what AppSettings() holds, so the result equals the defaults with
    // only redactSensitiveData changed.
    EXPECT_EQ(store.saveChange(loaded, slow), expected);
    EXPECT_EQ(store.load(), expected);
}
