/*
 * Tests AppModel's settings flow over a SettingsStore backed by a CountingDefaults fake, with a
 * fresh store built from the same defaults to read back what was written. Construction loads the
 * stored value without saving or signalling. Assigning settings saves and emits settingsChanged
 * only when the value differs, while settingsAssigned fires on every assignment. Reset, accept and
 * the plain setters each have their own notification rules, checked here. The model must also keep
 * another process's change when both write one settings file, and pick that change up through its
 * file watch.
 */
#include "app/model/AppModel.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/CountingDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace paneprobe {
namespace {

using test::CountingDefaults;

class AppModelTest : public ::testing::Test {
  protected:
    // Each test gets fresh defaults, shared by the model's store and by the throwaway stores built
    // to load what was written; its saves counter counts writes.
    std::shared_ptr<CountingDefaults> defaults = std::make_shared<CountingDefaults>();
};

TEST_F(AppModelTest, StartsFromTheStoredSettingsWithoutSavingOrBroadcasting) {
    AppSettings stored;
    stored.timedDelaySeconds = 10;
    stored.showMenuBarIcon = true;
    SettingsStore(defaults).save(stored);
    // Seeding through save bumps the counter, so it is zeroed here and the check below measures
    // only what constructing the model does.
    defaults->saves = 0;

    AppModel model{SettingsStore(defaults)};
    EXPECT_EQ(model.settings(), stored);
    EXPECT_EQ(defaults->saves, 0);
    EXPECT_EQ(model.section(), SidebarSection::inspect);
    EXPECT_FALSE(model.result());
    EXPECT_FALSE(model.selectedCandidateID());
    EXPECT_FALSE(model.showHiddenCandidates());
    EXPECT_EQ(model.refreshToken(), 0);
    EXPECT_FALSE(model.processFocusPID());
}

TEST_F(AppModelTest, AnEqualValueIsNeitherSavedNorBroadcastButStillNotified) {
    AppModel model{SettingsStore(defaults)};
    QSignalSpy broadcasts(&model, &AppModel::settingsChanged);
    QSignalSpy assigned(&model, &AppModel::settingsAssigned);
    // Assigning the current value leaves saves and broadcasts at zero, yet settingsAssigned still
    // fires once.
    model.setSettings(model.settings());
    EXPECT_EQ(defaults->saves, 0);
    EXPECT_EQ(broadcasts.count(), 0);
    EXPECT_EQ(assigned.count(), 1);
}

TEST_F(AppModelTest, ToggleAndBackSavesAndBroadcastsTwiceWithTheWholeValue) {
    AppModel model{SettingsStore(defaults)};
    QSignalSpy broadcasts(&model, &AppModel::settingsChanged);
    AppSettings expectedOn = model.settings();
    expectedOn.showFloatingInfo = !expectedOn.showFloatingInfo;

    // Two toggles land back on the defaults, but each is a real change: two saves and two
    // broadcasts, each carrying the whole AppSettings (first expectedOn, then the default). The
    // store ends holding the defaults.
    model.updateSettings([](AppSettings& s) { s.showFloatingInfo = !s.showFloatingInfo; });
    model.updateSettings([](AppSettings& s) { s.showFloatingInfo = !s.showFloatingInfo; });

    EXPECT_EQ(defaults->saves, 2);
    ASSERT_EQ(broadcasts.count(), 2);
    EXPECT_EQ(broadcasts[0][0].value<AppSettings>(), expectedOn);
    EXPECT_EQ(broadcasts[1][0].value<AppSettings>(), AppSettings{});
    EXPECT_EQ(SettingsStore(defaults).load(), AppSettings{});
}

TEST_F(AppModelTest, TheStoreNormalisesWhatIsSavedButNotTheValueInMemory) {
    AppModel model{SettingsStore(defaults)};
    // The model keeps 4 exactly as given, while the store writes the normalized form; the last
    // check shows that form differs from 4.
    model.updateSettings([](AppSettings& s) { s.timedDelaySeconds = 4; });
    EXPECT_EQ(model.settings().timedDelaySeconds, 4);
    EXPECT_EQ(SettingsStore(defaults).load(), model.settings().normalized());
    EXPECT_NE(model.settings().normalized(), model.settings());
}

TEST_F(AppModelTest, ResetWithDefaultSettingsLeavesTheStoreEmpty) {
    AppModel model{SettingsStore(defaults)};
    QSignalSpy broadcasts(&model, &AppModel::settingsChanged);
    // Resetting values that are already the defaults removes nothing and writes nothing: the key
    // stays absent and nothing is broadcast. Loading an absent key gives the defaults.
    model.resetSettings();
    EXPECT_FALSE(defaults->object(SettingsStore::key));
    EXPECT_EQ(broadcasts.count(), 0);
    EXPECT_EQ(SettingsStore(defaults).load(), AppSettings{});
}

TEST_F(AppModelTest, ResetWithChangedSettingsWritesTheDefaultsAndBroadcastsOnce) {
    AppModel model{SettingsStore(defaults)};
    model.updateSettings([](AppSettings& s) { s.redactSensitiveData = false; });
    // The spy is made after the change, so it counts only the reset's broadcast.
    QSignalSpy broadcasts(&model, &AppModel::settingsChanged);
    model.resetSettings();
    EXPECT_TRUE(defaults->object(SettingsStore::key));
    EXPECT_EQ(broadcasts.count(), 1);
    EXPECT_EQ(model.settings(), AppSettings{});
    EXPECT_EQ(SettingsStore(defaults).load(), AppSettings{});
}

TEST_F(AppModelTest, AcceptTakesTheResultAndShowsTheInspectSection) {
    AppModel model{SettingsStore(defaults)};
    InspectionResult first;
    first.selectedID = 42;
    InspectionResult second; // neither chosen nor suggested

    // Two cases: a result with selectedID 42 selects 42, and one without selects nothing. Each
    // pass first moves to processes, shows hidden candidates and selects 7, so that accept's
    // resets of all three can be seen.
    for (const auto& [result, selection] : {std::pair{first, std::optional<std::uint32_t>(42)},
                                            std::pair{second, std::optional<std::uint32_t>()}}) {
        model.setSection(SidebarSection::processes);
        model.setShowHiddenCandidates(true);
        model.setSelectedCandidateID(7);
        QSignalSpy sections(&model, &AppModel::sectionChanged);
        model.accept(result);
        EXPECT_EQ(model.result(), result);
        EXPECT_EQ(model.selectedCandidateID(), selection);
        EXPECT_FALSE(model.showHiddenCandidates());
        EXPECT_EQ(model.section(), SidebarSection::inspect);
        EXPECT_EQ(sections.count(), 1);
    }
}

// Unlike setSettings, these setters signal even when the new value equals the old one.
TEST_F(AppModelTest, EveryAssignmentNotifiesEvenWhenEqual) {
    AppModel model{SettingsStore(defaults)};
    QSignalSpy sections(&model, &AppModel::sectionChanged);
    QSignalSpy tokens(&model, &AppModel::refreshTokenChanged);
    QSignalSpy focus(&model, &AppModel::processFocusPIDChanged);
    model.setSection(model.section());
    model.setRefreshToken(model.refreshToken());
    model.setProcessFocusPID(model.processFocusPID());
    EXPECT_EQ(sections.count(), 1);
    EXPECT_EQ(tokens.count(), 1);
    EXPECT_EQ(focus.count(), 1);
}

// A fresh model's action entry points can be called with nothing attached: the section stays put
// and nothing is saved.
TEST_F(AppModelTest, FreshActionsCanBeCalledAndDoNothing) {
    AppModel model{SettingsStore(defaults)};
    model.startInspection(std::nullopt);
    model.startInspection(InspectionMode::timed);
    model.startTimed(std::nullopt);
    model.startTimed(10);
    model.showSettingsWindow();
    EXPECT_EQ(model.section(), SidebarSection::inspect);
    EXPECT_EQ(defaults->saves, 0);
}

// Pumps Qt events in 50 ms slices until done() holds, returning false once the timeout passes;
// this lets the file watch deliver its notifications.
bool eventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Two instances of one user, in two processes, over one settings file: each
// loaded it before the other changed anything. Neither undoes the other's
// change, and the first takes the second's change in when the file changes.
TEST(SettingsOfTwoInstancesTest, EachKeepsAndSeesTheOthersChange) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Paneprobe/shared.conf"));
    AppModel mine{SettingsStore(std::make_shared<QtUserDefaults>(path))};
    // The spy is attached before any change, so it counts both our own change and the one taken in
    // from the file.
    mine.watchSettingsFile(path);
    QSignalSpy broadcasts(&mine, &AppModel::settingsChanged);

    // Two pipes order the processes. The child writes to ready once it has loaded, and the parent
    // then changes timedDelaySeconds and writes to go. The child checks that it still sees
    // showMenuBarIcon false, since it loaded first, and then sets it.
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other instance: loads, waits, then changes one setting.
        AppModel theirs{SettingsStore(std::make_shared<QtUserDefaults>(path))};
        char byte = 0;
        // The exit code reports whether the handshake and the stale-value check held, since
        // assertions in the child would not reach the parent's test.
        const bool ok = ::write(ready[1], "r", 1) == 1 && ::read(go[0], &byte, 1) == 1 &&
                        !theirs.settings().showMenuBarIcon;
        theirs.updateSettings([](AppSettings& s) { s.showMenuBarIcon = true; });
        ::_exit(ok ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    mine.updateSettings([](AppSettings& s) { s.timedDelaySeconds = 10; });
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A fresh store reads the file, so both changes must be present: neither write replaced the
    // other's field.
    const AppSettings stored = SettingsStore(std::make_shared<QtUserDefaults>(path)).load();
    EXPECT_EQ(stored.timedDelaySeconds, 10);
    EXPECT_TRUE(stored.showMenuBarIcon);
    // Waits up to 10 s for the watch to bring the child's change into this model.
    ASSERT_TRUE(eventsUntil([&] { return mine.settings().showMenuBarIcon; }, std::chrono::seconds(10)));
    EXPECT_EQ(mine.settings(), stored);
    // Two broadcasts: one for our own change and one for the change read from the file.
    EXPECT_EQ(broadcasts.size(), 2);

    // A further change of ours keeps theirs.
    mine.updateSettings([](AppSettings& s) { s.showFloatingInfo = false; });
    // A later save of ours must carry the child's field forward.
    const AppSettings after = SettingsStore(std::make_shared<QtUserDefaults>(path)).load();
    EXPECT_TRUE(after.showMenuBarIcon);
    EXPECT_FALSE(after.showFloatingInfo);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

// Each section's raw value must parse back to that section. Parsing is exact, so a different case,
// an empty string or surrounding spaces give nothing.
TEST(SidebarSectionTest, RawValuesAreExactCaseNames) {
    for (SidebarSection section : allSidebarSections)
        EXPECT_EQ(sidebarSectionFromRawValue(rawValue(section)), section);
    EXPECT_EQ(sidebarSectionFromRawValue("settings"), SidebarSection::settings);
    for (const char* other : {"Settings", "", " settings", "inspect "})
        EXPECT_FALSE(sidebarSectionFromRawValue(other)) << other;
}

} // namespace
} // namespace paneprobe
