// The fixture's windows seen through the whole chain a point inspection uses:
// live window list, displays, owners and the ranking with default settings.
#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/WindowEnumerationService.h"
#include "core/AppSettings.h"
#include "core/CandidateRanker.h"
#include "tests/support/FixtureProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace paneprobe {
namespace {

// Launches the fixture with its windows placed from an origin of (900, 500), collects its
// on-screen windows from the live list, and finds the one pair with identical bounds. It then
// ranks every on-screen window at that pair's centre, using the live displays, the owners' traits
// from OwnerDirectory and default AppSettings. Both twins must be visible candidates, each counted
// as one of two duplicates, and the suggestion must be one of them.
TEST(FixtureRankingTest, TheIdenticalPairRanksAtItsCentreWithOneSuggested) {
    test::FixtureProcess fixture({"--origin", "900,500"});
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    ASSERT_GE(fixture.waitForWindows().size(), test::FixtureProcess::kWindowCount);

    const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
    std::vector<WindowInfo> own;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(own),
                 [&](const WindowInfo& w) { return w.ownerPID == fixture.pid(); });
    // The fixture's own windows are filtered out of the full on-screen list by owner pid.
    ASSERT_GE(own.size(), 7u);
    for (const WindowInfo& w : own) {
        EXPECT_EQ(w.ownerName, "PaneprobeFixture");
    }

    // Exactly one pair shares its bounds, about 100 × 132.
    std::vector<std::pair<WindowInfo, WindowInfo>> pairs;
    // j starts after i, so each unordered pair is compared once. Three identical windows would
    // give three pairs and fail the check below.
    for (std::size_t i = 0; i < own.size(); ++i) {
        for (std::size_t j = i + 1; j < own.size(); ++j) {
            if (own[i].bounds == own[j].bounds) {
                pairs.emplace_back(own[i], own[j]);
            }
        }
    }
    ASSERT_EQ(pairs.size(), 1u);
    const auto& [front, back] = pairs.front();
    // Width and height may differ from 100 × 132 by up to 3.
    EXPECT_NEAR(front.bounds.width(), 100, 3);
    EXPECT_NEAR(front.bounds.height(), 132, 3);

    // Other windows with alpha 0 and just above it, and one kept above.
    EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](const WindowInfo& w) { return w.alpha == 0; }));
    EXPECT_TRUE(std::any_of(own.begin(), own.end(),
                            [](const WindowInfo& w) { return w.alpha > 0 && w.alpha < 0.1; }));
    EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](const WindowInfo& w) { return w.layer == 3; }));

    std::unordered_map<std::int32_t, OwnerTraits> traits;
    // Owners are looked up for the whole window list, not just the fixture's, so every ranked
    // window has its traits.
    for (const auto& [pid, info] : OwnerDirectory::shared().owners(windows)) {
        traits.emplace(pid, info.traits);
    }
    const AppSettings settings;
    const Point centre{front.bounds.midX(), front.bounds.midY()};
    // rank gets all on-screen windows, so the twins must hold up against every other window at
    // that point.
    const CandidateResult result =
        CandidateRanker::rank(windows, centre, DisplayService::displays(), traits, settings.candidateFilter(),
                              settings.rankingPreference);
    const auto visible = result.visible();
    for (const WindowInfo& twin : {front, back}) {
        const auto it = std::find_if(visible.begin(), visible.end(),
                                     [&](const Candidate& c) { return c.window.id == twin.id; });
        ASSERT_NE(it, visible.end()) << "twin " << twin.id << " is not a visible candidate";
        EXPECT_EQ(it->duplicateCount, 2);
    }
    const auto suggested = result.suggested();
    ASSERT_TRUE(suggested);
    // Either twin may be suggested, since both have the same bounds.
    EXPECT_TRUE(suggested->window.id == front.id || suggested->window.id == back.id);
}

} // namespace
} // namespace paneprobe
