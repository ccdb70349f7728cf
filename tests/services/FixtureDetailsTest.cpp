// The fixture application described the way the detail pane and the
// self-test describe it.
#include "app/services/LibProc.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessMetadataService.h"
#include "core/ProcessIdentity.h"
#include "platform/applications/RunningApplication.h"
#include "tests/support/FixtureProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <pwd.h>
#include <unistd.h>

namespace paneprobe {
namespace {

// Launches the fixture application, waits for its windows, and checks what
// ProcessMetadataService::details reports for it when fetched on a worker thread: bundle and
// executable paths, version, launch time, parent, owner, architecture, signing and protection. It
// then checks three more things. The identity built from those details must match a fresh LibProc
// lookup. OwnerDirectory must name the same owner. Once the fixture is stopped, details must
// return nothing for its pid.
TEST(FixtureDetails, DescribesTheFixtureApplication) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    ASSERT_GE(fixture.waitForWindows().size(), test::FixtureProcess::kWindowCount);

    // Fetched on a worker thread, as the detail pane and the self-test do.
    auto d = std::async(std::launch::async, [&] {
                 return ProcessMetadataService::details(fixture.pid(), std::nullopt);
             }).get();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pid, fixture.pid());
    EXPECT_EQ(d->bundleIdentifier, "com.kelpforge.Paneprobe.fixture");
    EXPECT_EQ(d->bundlePath, test::FixtureProcess::bundlePath());
    ASSERT_TRUE(d->executablePath);
    EXPECT_TRUE(d->executablePath->ends_with("PaneprobeFixture.app/Contents/MacOS/PaneprobeFixture"))
        << *d->executablePath;
    EXPECT_EQ(d->version, "1.0");
    EXPECT_EQ(d->build, "1");
    EXPECT_TRUE(d->hasAppRecord);
    EXPECT_TRUE(d->isRegularApp);
    EXPECT_EQ(d->activationPolicy, "Regular (taskbar app)");
    EXPECT_EQ(d->name, "PaneprobeFixture");

    ASSERT_TRUE(d->startMicros);
    ASSERT_TRUE(d->launchDate);
    auto started = std::chrono::duration_cast<std::chrono::microseconds>(d->launchDate->time_since_epoch());
    // launchDate and startMicros must describe the same instant: launchDate's microseconds since
    // the epoch equal startMicros exactly.
    EXPECT_EQ(std::uint64_t(started.count()), *d->startMicros);
    EXPECT_LE(*d->launchDate, std::chrono::system_clock::now());
    // This test process launched the fixture, so it is the parent, and the fixture runs under the
    // test's own user.
    EXPECT_EQ(d->ppid, getpid());
    EXPECT_EQ(d->uid, getuid());
    passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(d->userName, std::string(user->pw_name));

    EXPECT_EQ(d->runningArchitecture, ProcessMetadataService::buildArchitecture());
    EXPECT_FALSE(d->architectureInferred);
    // Exactly one binary architecture is expected, the one this test binary was built for. None is
    // inferred or translated.
    EXPECT_EQ(d->binaryArchitectures, std::vector<std::string>{ProcessMetadataService::buildArchitecture()});
    EXPECT_EQ(d->translated, false);
    EXPECT_EQ(d->signing, std::nullopt);
    EXPECT_FALSE(d->isSystem);

    // The re-check of the self-test finds the same process.
    ProcessIdentity expected{d->pid, d->startMicros, d->executablePath, d->bundleIdentifier};
    // The expected identity combines pid, start time, executable path and bundle identifier. check
    // compares it with an identity looked up again from the live process.
    EXPECT_TRUE(
        IdentityValidator::check(expected, LibProc::identity(fixture.pid(), d->bundleIdentifier)).isSame());
    // Root-owned processes are never managed; as a normal user the fixture may be.
    if (getuid() != 0) {
        EXPECT_TRUE(ProtectionPolicy::evaluate(d->facts()).isAllowed());
    }

    OwnerDirectory directory;
    auto owner = directory.info(fixture.pid(), "PaneprobeFixture");
    EXPECT_EQ(owner.name, "PaneprobeFixture");
    EXPECT_EQ(owner.bundleIdentifier, "com.kelpforge.Paneprobe.fixture");
    EXPECT_EQ(owner.traits, (OwnerTraits{false, false}));

    fixture.stop();
    // After stop the pid no longer resolves, so details returns an empty result.
    EXPECT_FALSE(ProcessMetadataService::details(fixture.pid(), std::nullopt));
}

} // namespace
} // namespace paneprobe
