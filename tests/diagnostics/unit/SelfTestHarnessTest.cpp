/*
 * Runs the selftest-lines helper as a child process for each case and compares its exact standard
 * output and exit code. Its path comes from the PANEPROBE_SELFTEST_LINES macro. Each argument
 * becomes a pass, fail or skip line printed by SelfTest, followed by its RESULT line. Two further
 * tests pin the text helpers scaleText and phaseText.
 */
#include "app/diagnostics/SelfTest.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <ostream>

namespace paneprobe {
namespace {

// checks are the helper's arguments in "kind:name[:detail]" form; output is the exact stdout bytes
// expected and status the exit code.
struct HarnessCase {
    const char* name;
    QStringList checks;
    QByteArray output;
    int status;
};

void PrintTo(const HarnessCase& c, std::ostream* os) {
    *os << c.name;
}

class SelfTestHarness : public ::testing::TestWithParam<HarnessCase> {};

// The lines and the status as another program reads them through a pipe.
TEST_P(SelfTestHarness, PrintsItsLinesAndEndsWithTheStatus) {
    const HarnessCase& c = GetParam();
    QProcess process;
    process.start(QStringLiteral(PANEPROBE_SELFTEST_LINES), c.checks);
    // Waits at most 30 s; if the helper never finishes, the process error string is shown.
    ASSERT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), c.output.toStdString());
    EXPECT_EQ(process.exitCode(), c.status);
}

// Each line is the kind padded to four characters plus two spaces, then the name, then " – detail"
// only when the detail is non-empty. A single-space detail counts, giving "alpha –  ". Zero
// failures print "all checks passed" with status 0; otherwise the count is printed, for example
// two fails give "2 check(s) failed" and status 1. Skips are never counted.
INSTANTIATE_TEST_SUITE_P(
    Lines, SelfTestHarness,
    ::testing::Values(HarnessCase{"EmptyDetailHasNoDashAndNoTrailingBlank",
                                  {"pass:alpha", "pass:beta:7 windows"},
                                  "PASS  alpha\nPASS  beta \u2013 7 windows\nRESULT all checks passed\n",
                                  0},
                      HarnessCase{"ABlankDetailIsNotEmpty",
                                  {"pass:alpha: "},
                                  "PASS  alpha \u2013  \nRESULT all checks passed\n",
                                  0},
                      HarnessCase{"OneFailureFailsTheRun",
                                  {"pass:alpha", "fail:beta:nil"},
                                  "PASS  alpha\nFAIL  beta \u2013 nil\nRESULT 1 check(s) failed\n",
                                  1},
                      HarnessCase{"FailuresAreCounted",
                                  {"fail:alpha", "fail:beta", "pass:gamma"},
                                  "FAIL  alpha\nFAIL  beta\nPASS  gamma\nRESULT 2 check(s) failed\n",
                                  1},
                      HarnessCase{
                          "SkipDoesNotChangeTheStatus",
                          {"skip:alpha:no such thing here", "pass:beta"},
                          "SKIP  alpha \u2013 no such thing here\nPASS  beta\nRESULT all checks passed\n",
                          0},
                      HarnessCase{"SkipDoesNotHideAFailure",
                                  {"fail:alpha", "skip:beta:why"},
                                  "FAIL  alpha\nSKIP  beta \u2013 why\nRESULT 1 check(s) failed\n",
                                  1},
                      HarnessCase{"NoChecks", {}, "RESULT all checks passed\n", 0}),
    [](const ::testing::TestParamInfo<HarnessCase>& info) { return std::string(info.param.name); });

TEST(SelfTestText, ScaleAlwaysShowsAFraction) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"}, {2.0, "2.0"}, {1.5, "1.5"}, {1.25, "1.25"}, {1.1, "1.1"}, {0.75, "0.75"}, {3.0, "3.0"},
    };
    for (const auto& [scale, text] : cases)
        EXPECT_EQ(SelfTest::scaleText(scale), text) << scale;
}

// Each phase prints as its case name; a numeric payload follows in parentheses, and a string
// payload is also quoted.
TEST(SelfTestText, RestartPhasesByCaseName) {
    using Phase = RestartCoordinator::Phase;
    const std::pair<Phase, const char*> cases[] = {
        {Phase::idle(), "idle"},
        {Phase::quitting(), "quitting"},
        {Phase::waiting(12), "waiting(12)"},
        {Phase::quitTimedOut(), "quitTimedOut"},
        {Phase::forceQuitting(), "forceQuitting"},
        {Phase::relaunching(), "relaunching"},
        {Phase::finished(4242), "finished(4242)"},
        {Phase::failed("Could not relaunch (gone)."), "failed(\"Could not relaunch (gone).\")"},
    };
    for (const auto& [phase, text] : cases)
        EXPECT_EQ(SelfTest::phaseText(phase), text);
}

} // namespace
} // namespace paneprobe
