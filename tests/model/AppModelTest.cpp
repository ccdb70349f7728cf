#include "app/model/AppModel.h"
#include "tests/support/CountingDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace paneprobe {
namespace {

using test::CountingDefaults;

class AppModelTest : public ::testing::Test {
  protected:
    std::shared_ptr<CountingDefaults> defaults = std::make_shared<CountingDefaults>();
};

TEST_F(AppModelTest, StartsFromTheStoredSettingsWithoutSavingOrBroadcasting) {
    AppSettings stored;
    stored.timedDelaySeconds = 10;
    stored.showMenuBarIcon = true;
    SettingsStore(defaults).save(stored);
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
    model.updateSettings([](AppSettings& s) { s.timedDelaySeconds = 4; });
    EXPECT_EQ(model.settings().timedDelaySeconds, 4);
    EXPECT_EQ(SettingsStore(defaults).load(), model.settings().normalized());
    EXPECT_NE(model.settings().normalized(), model.settings());
}

TEST_F(AppModelTest, ResetWithDefaultSettingsLeavesTheStoreEmpty) {
    AppModel model{SettingsStore(defaults)};
    QSignalSpy broadcasts(&model, &AppModel::settingsChanged);
    model.resetSettings();
    EXPECT_FALSE(defaults->object(SettingsStore::key));
    EXPECT_EQ(broadcasts.count(), 0);
    EXPECT_EQ(SettingsStore(defaults).load(), AppSettings{});
}

TEST_F(AppModelTest, ResetWithChangedSettingsWritesTheDefaultsAndBroadcastsOnce) {
    AppModel model{SettingsStore(defaults)};
    model.updateSettings([](AppSettings& s) { s.redactSensitiveData = false; });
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

TEST(SidebarSectionTest, RawValuesAreExactCaseNames) {
    for (SidebarSection section : allSidebarSections)
        EXPECT_EQ(sidebarSectionFromRawValue(rawValue(section)), section);
    EXPECT_EQ(sidebarSectionFromRawValue("settings"), SidebarSection::settings);
    for (const char* other : {"Settings", "", " settings", "inspect "})
        EXPECT_FALSE(sidebarSectionFromRawValue(other)) << other;
}

} // namespace
} // namespace paneprobe
