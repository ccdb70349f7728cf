// Displays and the pointer from a live X server (Xvfb, 1920 × 1080).
#include "app/services/DisplayService.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/applications/WindowServer.h"
#include "tests/support/WindowListProbe.h"
#include "tests/support/XTestClient.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace paneprobe {
namespace {

// Checks DisplayService against a live X server: the display list, the pointer location and,
// through WindowServer, window bounds, all relative to the primary display's origin. Each test
// needs a working XTestClient connection. TearDown deletes both test monitors by name and clears
// DisplayService::pointerOverride, so a failed test leaves no extra monitor or override behind for
// the next one. The two death tests run their checks in a re-run child process, so environment
// changes reach only that child or are undone afterwards.
class DisplayServiceTest : public ::testing::Test {
  protected:
    // A fatal assertion in SetUp skips the test body, so no test runs without the X connection.
    void SetUp() override { ASSERT_TRUE(client.ok()); }
    void TearDown() override {
        for (const char* name : {"paneprobe-left", "paneprobe-right"}) {
            // Both names are deleted whether or not the test created them, and the result is
            // ignored, so this is harmless after a test that added none.
            client.deleteMonitor(name);
        }
        // Cleared here because MouseLocationIgnoresTheOverride expects to start with no override
        // set.
        DisplayService::pointerOverride.reset();
    }

    test::XTestClient client;
};

TEST_F(DisplayServiceTest, OneScreenIsOnePrimaryDisplayAtTheOrigin) {
    // With no monitors added, the single screen is one primary display covering the whole 1920 ×
    // 1080 screen.
    const auto displays = DisplayService::displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(displays[0].scale, 1.0) << "the Qt screen's pixel ratio";
    EXPECT_NE(displays[0].id, 0u);
    EXPECT_FALSE(displays[0].name.empty());
}

TEST_F(DisplayServiceTest, TwoMonitorsAreRelativeToThePrimaryLikeWindowsAndThePointer) {
    // The primary is the right half's upper part, so the global origin is (960, 0).
    ASSERT_TRUE(client.setMonitor("paneprobe-left", Rect(0, 0, 960, 1080), false, true));
    ASSERT_TRUE(client.setMonitor("paneprobe-right", Rect(960, 0, 960, 540), true, false));

    // Worked example: the primary's X origin is (960, 0), so the right monitor at X (960, 0)
    // becomes (0, 0) and the left one at X (0, 0) becomes (-960, 0). The primary is listed first.
    const auto displays = DisplayService::displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "paneprobe-right");
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 960, 540));
    EXPECT_EQ(displays[1].name, "paneprobe-left");
    EXPECT_FALSE(displays[1].isPrimary);
    EXPECT_EQ(displays[1].frame, Rect(-960, 0, 960, 1080));
    EXPECT_NE(displays[0].id, displays[1].id);

    client.warpPointer(1000, 50);
    // X (1000, 50) minus the origin (960, 0) gives (40, 50).
    EXPECT_EQ(DisplayService::mouseLocation(), (Point{40, 50}));

    test::TestWindowSpec spec;
    spec.netWmName = "On the left";
    spec.overrideRedirect = true; // placed exactly, no frame
    spec.x = 100;
    spec.y = 120;
    spec.width = 200;
    spec.height = 100;
    const xcb_window_t window = client.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const Array list = WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionIncludingWindow, window);
    ASSERT_EQ(list.size(), 1u);
    // The window at X (100, 120) becomes (100 − 960, 120 − 0) = (-860, 120), the same shift as the
    // displays and the pointer.
    EXPECT_EQ(test::boundsOf(*list[0].dictionary()), Rect(-860, 120, 200, 100));

    client.deleteMonitor("paneprobe-left");
    client.deleteMonitor("paneprobe-right");
    ASSERT_EQ(DisplayService::displays().size(), 1u);
    // Each call to displays() reads the screen again, so removing the monitors brings back the
    // single full-screen display.
    EXPECT_EQ(DisplayService::displays()[0].frame, Rect(0, 0, 1920, 1080));
}

TEST_F(DisplayServiceTest, MouseLocationIgnoresTheOverride) {
    EXPECT_FALSE(DisplayService::pointerOverride.has_value());
    DisplayService::pointerOverride = Point{500, 400};
    client.warpPointer(10, 20);
    // The X pointer is reported, not the override, and reading the location neither uses nor
    // clears the override value.
    EXPECT_EQ(DisplayService::mouseLocation(), (Point{10, 20}));
    EXPECT_EQ(DisplayService::pointerOverride, (Point{500, 400}));
}

TEST(DisplayServiceScaleDeathTest, ScaleIsTheQtScreensPixelRatio) {
    // The test's main() opens the QGuiApplication; the re-run child inherits
    // the scale factor from here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    // The child exits 0 only if a Qt application exists and its one display has scale 2.
    // std::_Exit skips atexit handlers and destructors, so shutting down Qt cannot change the exit
    // code.
    EXPECT_EXIT(
        {
            const auto displays = DisplayService::displays();
            const bool scaled = qGuiApp && displays.size() == 1 && displays[0].scale == 2.0;
            std::_Exit(scaled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("QT_SCALE_FACTOR");
}

TEST(DisplayServiceNoServerDeathTest, NoDisplayAnswersEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // DISPLAY is unset in the child only. The displays, the pointer and the window list must all
    // come back empty or default and let the child exit normally with code 0.
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            const bool empty =
                DisplayService::displays().empty() && DisplayService::mouseLocation() == Point{} &&
                WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true).empty();
            std::_Exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace paneprobe
