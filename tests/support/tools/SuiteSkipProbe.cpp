// Tests that skip, fail and pass on purpose, for the check of how CTest
// reports a program's skips (tests/support/tools/SuiteSkipCheck.cmake).
#include <gtest/gtest.h>

namespace {

TEST(SkipProbe, Skips) {
    GTEST_SKIP() << "a capability is missing";
}

TEST(SkipProbe, AlsoSkips) {
    GTEST_SKIP() << "another capability is missing";
}

TEST(SkipProbe, Fails) {
    ADD_FAILURE() << "fails on purpose";
}

TEST(SkipProbe, Passes) {
    SUCCEED();
}

} // namespace
