// The timed capture on a real X server over the fixture application.
#include "app/detail/OverlayPanel.h"
#include "app/inspection/TimedCaptureSession.h"
#include "app/services/DisplayService.h"
#include "platform/x11/XOverlays.h"
#include "tests/support/gui/OverlayProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace paneprobe {
namespace {

using test::CompletionProbe;
using test::pumpUntil;

// Runs on a real X server. TearDown cancels any session still current so a failed assertion cannot
// leave a countdown and badge running into the next test.
class TimedCaptureTest : public test::SceneTest {
  protected:
    void TearDown() override {
        if (auto running = TimedCaptureSession::current()) {
            running->cancel();
        }
        SceneTest::TearDown();
    }

    // Starts from the system environment and only shortens or lengthens the countdown step. At 150
    // ms the test is quick, and at 10 s no step fires during a test.
    static InspectionEnvironment fast(std::chrono::milliseconds step) {
        InspectionEnvironment environment = InspectionEnvironment::system();
        environment.countdownStep = step;
        return environment;
    }

    // True when the window id is among this process's listed windows. The tests use it to see
    // whether a badge is still on screen.
    static bool listed(std::uint32_t window) {
        const auto own = test::ownListedWindows();
        return std::find(own.begin(), own.end(), window) != own.end();
    }
};

TEST_F(TimedCaptureTest, CountsDownAndCapturesTheSuggestedWindowAtTheOverride) {
    CompletionProbe probe;
    std::vector<int> shown;
    bool badgeGoneAtCapture = false;
    std::uint32_t badge = 0;
    // The lambda runs inside the completion, so it records whether the badge was already gone at
    // the moment of capture.
    probe.onCall = [&] { badgeGoneAtCapture = !listed(badge); };
    // A count of 3 with 150 ms steps gives remaining values 3, 2, 1 and 0, as the vector collected
    // from remainingChanged shows.
    auto capture = TimedCaptureSession::create(AppSettings{}, 3, probe.completion(),
                                               fast(std::chrono::milliseconds(150)));
    QObject::connect(&capture->model(), &CountdownModel::remainingChanged,
                     [&] { shown.push_back(capture->model().remaining()); });
    capture->start();
    ASSERT_NE(capture->badge(), nullptr);
    // The id is taken now because badge() returns null once the capture ends.
    badge = static_cast<std::uint32_t>(capture->badge()->winId());
    EXPECT_TRUE(listed(badge));
    EXPECT_EQ(TimedCaptureSession::current(), capture);

    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(badgeGoneAtCapture);
    ASSERT_TRUE(probe.result);
    const InspectionResult& result = *probe.result;
    EXPECT_EQ(result.origin, InspectionResult::Origin::timed);
    EXPECT_EQ(result.point, scene_->twinCentre());
    const auto suggested = result.ranking.suggested();
    ASSERT_TRUE(suggested);
    EXPECT_TRUE(suggested->window.id == scene_->frontTwin || suggested->window.id == scene_->backTwin);
    EXPECT_EQ(result.selectedID, suggested->window.id);
    // No captured window belongs to this test process, so the badge and any other own windows are
    // left out of the result.
    EXPECT_TRUE(std::none_of(result.windows.begin(), result.windows.end(),
                             [](const WindowInfo& window) { return window.ownerPID == ::getpid(); }));
    EXPECT_EQ(TimedCaptureSession::current(), nullptr);
    EXPECT_EQ(capture->badge(), nullptr);
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(TimedCaptureTest, ASecondCaptureCancelsTheFirst) {
    CompletionProbe first;
    CompletionProbe second;
    bool secondBadgeExistedWhenFirstEnded = true;
    // Both sessions count from 5 in 10 s steps, so neither reaches its capture during the test.
    auto earlier =
        TimedCaptureSession::create(AppSettings{}, 5, first.completion(), fast(std::chrono::seconds(10)));
    auto later =
        TimedCaptureSession::create(AppSettings{}, 5, second.completion(), fast(std::chrono::seconds(10)));
    // Runs when the earlier session ends. At that moment the later session has no badge yet, which
    // shows the earlier one ends before the later one shows its badge.
    first.onCall = [&] { secondBadgeExistedWhenFirstEnded = later->badge() != nullptr; };
    earlier->start();
    const auto earlierBadge = static_cast<std::uint32_t>(earlier->badge()->winId());
    // Starting the later session ends the earlier one before start returns: the earlier completion
    // has run once, without a result.
    later->start();

    EXPECT_EQ(first.calls, 1);
    EXPECT_FALSE(first.result);
    EXPECT_FALSE(secondBadgeExistedWhenFirstEnded);
    EXPECT_TRUE(earlier->isFinished());
    EXPECT_FALSE(listed(earlierBadge));
    EXPECT_EQ(TimedCaptureSession::current(), later);
    EXPECT_EQ(second.calls, 0);
    // Ended here so the later session's completion, which refers to a local probe, does not
    // outlive the test.
    later->cancel();
}

TEST_F(TimedCaptureTest, CancellingRemovesTheBadgeAtOnceAndCapturesNothing) {
    CompletionProbe probe;
    auto capture = TimedCaptureSession::create(AppSettings{}, 1, probe.completion(),
                                               fast(std::chrono::milliseconds(100)));
    capture->start();
    const auto badge = static_cast<std::uint32_t>(capture->badge()->winId());
    ASSERT_TRUE(listed(badge));
    // Cancelling delivers no result at once and removes the badge before cancel returns.
    capture->cancel();
    EXPECT_FALSE(listed(badge));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(probe.result);
    EXPECT_EQ(TimedCaptureSession::current(), nullptr);
    // The step that would have captured passes without a capture.
    pumpUntil([] { return false; }, std::chrono::milliseconds(250));
    EXPECT_EQ(probe.calls, 1);
}

} // namespace
} // namespace paneprobe
