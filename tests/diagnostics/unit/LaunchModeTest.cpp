/*
 * Checks how LaunchMode turns a command line into a Normal, SelfTest or Tour choice, and how
 * makeDelegate turns that choice into a delegate object. One table of argument lists drives two
 * parameterised tests. The first compares the chosen alternative and its payload. The second
 * builds the delegate and checks its concrete type and its paths, resolved against the current
 * directory. A separate test covers displayOption, which reads Qt's display switch by its own
 * scanning rules.
 */
#include "app/shell/LaunchMode.h"
#include "app/diagnostics/LaunchDelegate.h"
#include "app/diagnostics/ScreenshotTour.h"
#include "app/diagnostics/SelfTest.h"
#include "app/shell/AppController.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryConfiguration.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace paneprobe {
namespace {

using LaunchMode::Normal;
using LaunchMode::SelfTest;
using LaunchMode::Tour;

// One argument list and the choice it must produce; name doubles as the gtest parameter name and
// the printed form.
struct Case {
    const char* name;
    QStringList arguments;
    LaunchMode::Choice expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LaunchModeChoice : public ::testing::TestWithParam<Case> {};

// Compares the variant's index first, so a wrong alternative shows up as a plain number mismatch
// before the payload equality is tried.
TEST_P(LaunchModeChoice, PicksTheDelegate) {
    const Case& c = GetParam();
    const LaunchMode::Choice choice = LaunchMode::choose(c.arguments);
    EXPECT_EQ(choice.index(), c.expected.index());
    // Choice equality is checked with EXPECT_TRUE because only operator== is used here; gtest
    // would otherwise need a printer for the variant.
    EXPECT_TRUE(choice == c.expected);
}

// The entry point makes the delegate of the choice; its paths are taken from
// the working folder.
TEST_P(LaunchModeChoice, MakesTheChosenDelegate) {
    // The delegates are constructed under a temporary configuration and a defaults-suite name set
    // through ScopedEnvironment, not the process's ordinary settings.
    test::useTemporaryConfiguration();
    test::ScopedEnvironment environment;
    environment.set("PANEPROBE_DEFAULTS_SUITE", "launch-mode-test");
    const Case& c = GetParam();
    const std::unique_ptr<ApplicationDelegate> delegate =
        LaunchMode::makeDelegate(LaunchMode::choose(c.arguments));
    // Dispatches on the expected alternative and uses dynamic_cast to prove the delegate's
    // concrete type. An absolute fixture path such as "/tmp/F.app" comes back unchanged from
    // absoluteFilePath, while "--tour" in SelfTestTakesTheTourSwitchAsItsPath is resolved against
    // the working folder.
    if (const auto* expected = std::get_if<SelfTest>(&c.expected)) {
        const auto* selfTest = dynamic_cast<const paneprobe::SelfTest*>(delegate.get());
        ASSERT_NE(selfTest, nullptr);
        EXPECT_EQ(selfTest->fixturePath(), QDir::current().absoluteFilePath(expected->fixturePath));
    } else if (const auto* expected = std::get_if<Tour>(&c.expected)) {
        const auto* tour = dynamic_cast<const ScreenshotTour*>(delegate.get());
        ASSERT_NE(tour, nullptr);
        EXPECT_EQ(tour->fixturePath(), QDir::current().absoluteFilePath(expected->fixturePath));
        EXPECT_EQ(tour->outputPath(), QDir::current().absoluteFilePath(expected->outputPath));
    } else {
        // A Normal choice must yield an AppController.
        EXPECT_NE(dynamic_cast<const AppController*>(delegate.get()), nullptr);
    }
}

// Stands in the program position of most cases; TheProgramPathItselfIsScanned shows that choose
// also looks at element 0.
const QString program = QStringLiteral("/opt/Paneprobe.app/Contents/MacOS/Paneprobe");

// The table pins choose's rules. Only the first occurrence of each switch counts. A switch takes
// the next one or two arguments verbatim, even another switch. A self-test with its path wins over
// a tour in either order. A trailing --selftest with no path is ignored, so a complete tour can
// still apply. Matching is case-sensitive, double-dash only, with no "=" form.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchModeChoice,
    ::testing::Values(
        Case{"NothingButTheProgram", {program}, Normal{}}, Case{"NoArgumentsAtAll", {}, Normal{}},
        Case{"UnknownArguments", {program, "--launched-at-login", "x"}, Normal{}},
        Case{"SelfTestWithFixture", {program, "--selftest", "/tmp/F.app"}, SelfTest{"/tmp/F.app"}},
        Case{"SelfTestAnywhere", {program, "a", "b", "--selftest", "/f"}, SelfTest{"/f"}},
        Case{"SelfTestWinsOverAnEarlierTour",
             {program, "--tour", "/f", "/out", "--selftest", "/g"},
             SelfTest{"/g"}},
        Case{"SelfTestWinsOverALaterTour",
             {program, "--selftest", "/g", "--tour", "/f", "/out"},
             SelfTest{"/g"}},
        Case{"SelfTestLastFallsBackToTheTour",
             {program, "--tour", "/f", "/out", "--selftest"},
             Tour{"/f", "/out"}},
        Case{"SelfTestLastWithoutTourIsNormal", {program, "--selftest"}, Normal{}},
        Case{"TourWithoutOutputIsNormal", {program, "--tour", "/f"}, Normal{}},
        Case{"TourWithBoth", {program, "--tour", "/f", "/out"}, Tour{"/f", "/out"}},
        Case{"SelfTestTakesTheTourSwitchAsItsPath",
             {program, "--selftest", "--tour", "/f", "/out"},
             SelfTest{"--tour"}},
        Case{"OnlyTheFirstSelfTestCounts", {program, "--selftest", "/a", "--selftest", "/b"}, SelfTest{"/a"}},
        Case{"OnlyTheFirstTourCounts",
             {program, "--tour", "/a", "/b", "--tour", "/c", "/d"},
             Tour{"/a", "/b"}},
        Case{"TourTakesASwitchAsItsPath", {program, "--tour", "--tour", "/a", "/b"}, Tour{"--tour", "/a"}},
        Case{"CapitalsAreNotRecognised", {program, "--SELFTEST", "/f", "--Tour", "/f", "/o"}, Normal{}},
        Case{"SingleDashIsNotRecognised", {program, "-selftest", "/f", "-tour", "/f", "/o"}, Normal{}},
        Case{"NoEqualsForm", {program, "--selftest=/f"}, Normal{}},
        Case{"TheProgramPathItselfIsScanned", {"--selftest", "/f"}, SelfTest{"/f"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Qt's own option for the display, which $DISPLAY must follow.
TEST(LaunchModeDisplay, ReadsQtsDisplayOption) {
    // Unlike choose, displayOption skips element 0, as "the program path is no option" shows.
    const QString program = QStringLiteral("/bin/paneprobe");
    struct DisplayCase {
        const char* name;
        QStringList arguments;
        std::optional<QString> expected;
    };
    // Both -display and --display are read, and a later one replaces an earlier one. A switch with
    // nothing after it yields nothing. The value is taken verbatim and then skipped: in "-display
    // -display x" the second "-display" is the value, so "x" is never read as one.
    const DisplayCase cases[] = {
        {"none", {program}, std::nullopt},
        {"single dash", {program, "-display", ":7"}, ":7"},
        {"double dash", {program, "--display", "unix:7.0"}, "unix:7.0"},
        {"the last one counts", {program, "-display", ":7", "--display", ":8"}, ":8"},
        {"without a value", {program, "-display"}, std::nullopt},
        {"a value is not an option", {program, "-display", "-display", "x"}, "-display"},
        {"the program path is no option", {"-display", ":7"}, std::nullopt},
        {"an equals form is not Qt's", {program, "-display=:7"}, std::nullopt},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(LaunchMode::displayOption(c.arguments), c.expected) << c.name;
}

} // namespace
} // namespace paneprobe
