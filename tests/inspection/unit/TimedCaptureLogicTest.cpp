// The timed capture's countdown over a made-up desktop, stepped by hand.
#include "app/detail/OverlayPanel.h"
#include "app/inspection/TimedCaptureSession.h"
#include "app/services/DisplayService.h"
#include "tests/inspection/unit/FakeDesktop.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using test::Delivered;
using test::FakeDesktop;

class TimedCaptureLogicTest : public ::testing::Test {
  protected:
    // Cancels any session still registered as current, clears the pointer override and drains
    // queued events, so a failed test leaves no running countdown or fixed pointer position for
    // the next one.
    void TearDown() override {
        if (auto running = TimedCaptureSession::current()) {
            running->cancel();
        }
        DisplayService::pointerOverride.reset();
        test::drainEvents();
    }

    FakeDesktop desktop;
    Delivered delivered;
};

TEST_F(TimedCaptureLogicTest, TheBadgeCountsDownAndTheCaptureFollowsTheLastStep) {
    // Fixing the pointer makes the captured point exactly checkable below.
    DisplayService::pointerOverride = Point{470, 370};
    auto capture =
        TimedCaptureSession::create(AppSettings{}, 3, delivered.completion(), desktop.environment());
    capture->start();
    ASSERT_NE(capture->badge(), nullptr);
    EXPECT_TRUE(capture->badge()->isVisible());
    // The countdown step itself reads nothing from the desktop; reading happens only once the time
    // is up.
    EXPECT_EQ(desktop.reads, 0) << "nothing is read before the time is up";
    // The title is taken before the first tick and after each of two ticks, giving 3, 2, 1 for a
    // delay of 3. The third tick below is the one that captures.
    std::vector<QString> titles{CountdownView::title(capture->model().remaining())};
    for (int step = 0; step < 2; ++step) {
        capture->tick();
        titles.push_back(CountdownView::title(capture->model().remaining()));
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Capturing in 3 s", "Capturing in 2 s", "Capturing in 1 s"}));
    EXPECT_EQ(delivered.calls, 0);
    capture->tick();
    ASSERT_EQ(delivered.calls, 1);
    ASSERT_TRUE(delivered.result);
    EXPECT_EQ(delivered.result->origin, InspectionResult::Origin::timed);
    EXPECT_EQ(delivered.result->point, (Point{470, 370}));
    EXPECT_EQ(delivered.result->selectedID, 12u);
    EXPECT_EQ(desktop.reads, 1);
    // Once delivered, the badge is gone and the session is no longer current. A later cancel and
    // tick must not deliver again.
    EXPECT_EQ(capture->badge(), nullptr);
    EXPECT_EQ(TimedCaptureSession::current(), nullptr);
    capture->cancel();
    capture->tick();
    EXPECT_EQ(delivered.calls, 1);
}

TEST_F(TimedCaptureLogicTest, ADelayOfZeroOrLessShowsZeroAndCapturesAtTheFirstStep) {
    // Both zero and a negative delay show 0 and capture on the first tick.
    for (int delay : {0, -4}) {
        Delivered result;
        auto capture =
            TimedCaptureSession::create(AppSettings{}, delay, result.completion(), desktop.environment());
        capture->start();
        EXPECT_EQ(CountdownView::title(capture->model().remaining()), QStringLiteral("Capturing in 0 s"));
        EXPECT_EQ(result.calls, 0);
        capture->tick();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.result);
    }
}

TEST_F(TimedCaptureLogicTest, AnEmptyDesktopGivesAResultWithoutASelection) {
    desktop.windows.clear();
    auto capture =
        TimedCaptureSession::create(AppSettings{}, 1, delivered.completion(), desktop.environment());
    capture->start();
    capture->tick();
    ASSERT_TRUE(delivered.result);
    // With no windows there is still a result, but its ranking is empty and nothing is selected.
    EXPECT_TRUE(delivered.result->ranking.candidates.empty());
    EXPECT_EQ(delivered.result->selectedID, std::nullopt);
}

TEST_F(TimedCaptureLogicTest, ARunningCaptureNeedsNoOutsideReference) {
    std::weak_ptr<TimedCaptureSession> weak;
    {
        auto capture =
            TimedCaptureSession::create(AppSettings{}, 1, delivered.completion(), desktop.environment());
        capture->start();
        weak = capture;
    }
    // The session stays alive after the last outside reference goes, since it is reachable through
    // current(). It expires only after it has delivered on its one tick.
    ASSERT_FALSE(weak.expired());
    TimedCaptureSession::current()->tick();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace paneprobe
