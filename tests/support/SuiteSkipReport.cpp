// Tells CTest that a whole GoogleTest program was skipped: one line, printed
// only when every test it ran was skipped and none failed (tests/CMakeLists.txt
// matches it with SKIP_REGULAR_EXPRESSION, which overrides the exit code).
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class SuiteSkipReport : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        // Passed() also counts failures outside any test (an environment's
        // set-up, a suite's SetUpTestSuite).
        if (unit.Passed() && unit.test_to_run_count() > 0 &&
            unit.skipped_test_count() == unit.test_to_run_count()) {
            std::printf("%s\n", PANEPROBE_SUITE_SKIPPED_LINE);
            std::fflush(stdout);
        }
    }
};

// Installed before main runs, so that every suite gets it whatever its main.
struct Install {
    Install() { testing::UnitTest::GetInstance()->listeners().Append(new SuiteSkipReport); }
} install;

} // namespace
