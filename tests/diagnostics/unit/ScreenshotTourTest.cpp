/*
 * Checks two things about ScreenshotTour. holdSeconds must parse an environment-style hold time
 * strictly. Constructing a tour must point the defaults-suite variable at the tour's own suite and
 * wipe that suite, so its controller starts from default settings.
 */
#include "app/diagnostics/ScreenshotTour.h"
#include "app/shell/AppController.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryConfiguration.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace paneprobe {
namespace {

// Accepted text reads fully as a finite, non-negative number, including forms like "+2", ".5" and
// "1e1". Unset (nullptr) or empty text, any surrounding whitespace, trailing units, a comma
// decimal, "-1", inf, nan and a value as large as 1e300 all give nullopt.
TEST(TourHold, ReadsOnlyAWholeNumberThatCanBeSlept) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"2", 2.0},
        {"1.5", 1.5},
        {"+2", 2.0},
        {"1e1", 10.0},
        {".5", 0.5},
        {"0", 0.0},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"\t1", std::nullopt},
        {"1\n", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5s", std::nullopt},
        {"abc", std::nullopt},
        {"-1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ScreenshotTour::holdSeconds(text), seconds) << (text ? text : "(unset)");
}

TEST(TourSettings, EveryTourStartsFromTheDefaults) {
    test::useTemporaryConfiguration();
    test::ScopedEnvironment environment;
    // Sets a different suite first, so the later check proves the tour's constructor overwrites
    // the variable rather than inheriting it.
    environment.set("PANEPROBE_DEFAULTS_SUITE", "someone-elses-suite");
    const std::string suite = ScreenshotTour::suiteName();
    EXPECT_EQ(suite, "com.kelpforge.Paneprobe.tour");

    // What an earlier tour, or a user, left in the tour's suite.
    AppSettings changed;
    changed.showMenuBarIcon = true;
    changed.defaultInspectionMode = InspectionMode::timed;
    changed.highlightThickness = 6;
    SettingsStore(QtUserDefaults::suite(suite)).save(changed);
    ASSERT_TRUE(QFileInfo::exists(QtUserDefaults::filePath(suite)));

    ScreenshotTour tour(QStringLiteral("/f/PaneprobeFixture.app"), QStringLiteral("/out"));
    // After construction the environment names the tour's suite.
    EXPECT_STREQ(std::getenv("PANEPROBE_DEFAULTS_SUITE"), suite.c_str());
    EXPECT_FALSE(QFileInfo::exists(QtUserDefaults::filePath(suite)));
    EXPECT_EQ(tour.controller().model().settings(), AppSettings());
    EXPECT_EQ(SettingsStore(QtUserDefaults::suite(suite)).load(), AppSettings());
}

} // namespace
} // namespace paneprobe
