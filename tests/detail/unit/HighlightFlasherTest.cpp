/*
 * Drives the one shared HighlightFlasher through flash() and hide(), checking the panel it
 * creates, the hide it schedules and the values handed to the panel's view. Each test that flashes
 * ends with hide() and drainEvents(), so the shared instance holds no panel and no pending hide
 * when the next test starts.
 */
#include "app/detail/HighlightFlasher.h"
#include "app/detail/HighlightView.h"
#include "app/detail/OverlayPanel.h"
#include "tests/support/gui/DrainEvents.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

TEST(HighlightFlasherTest, AWindowOffEveryScreenStaysHiddenButTheHideIsScheduled) {
    HighlightFlasher& flasher = HighlightFlasher::shared();
    WindowInfo window;
    // Far outside any screen, so no frame remains for the panel: it is still created but not
    // shown, and the hide is still scheduled.
    window.bounds = Rect(-5000, -5000, 100, 100);
    flasher.flash(window, QStringLiteral("Away"), QIcon(), AppSettings{}, 1.5);
    ASSERT_NE(flasher.panel(), nullptr);
    EXPECT_FALSE(flasher.panel()->isVisible());
    EXPECT_TRUE(flasher.hasPendingHide());
    flasher.hide();
    EXPECT_EQ(flasher.panel(), nullptr);
    EXPECT_FALSE(flasher.hasPendingHide());
    test::drainEvents();
}

TEST(HighlightFlasherTest, HidingWithNothingShownDoesNothing) {
    HighlightFlasher& flasher = HighlightFlasher::shared();
    flasher.hide();
    flasher.hide();
    EXPECT_EQ(flasher.panel(), nullptr);
    EXPECT_FALSE(flasher.hasPendingHide());
}

TEST(HighlightFlasherTest, TheFlashTakesTheSettingsColourAndThickness) {
    HighlightFlasher& flasher = HighlightFlasher::shared();
    WindowInfo window;
    window.bounds = Rect(100, 100, 200, 150);
    AppSettings settings;
    settings.highlightColor = HighlightColor::green;
    settings.highlightThickness = 6;
    flasher.flash(window, QStringLiteral("Fixture"), QIcon(), settings, 2.0);
    HighlightPanel* panel = flasher.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->view()->color, QColor(52, 199, 89));
    EXPECT_EQ(panel->view()->thickness, 6);
    EXPECT_EQ(panel->view()->label, QStringLiteral("Fixture"));
    EXPECT_EQ(panel->view()->detail, QStringLiteral("200 × 150"));
    // The window grown by 46 on every side: 100 − 46 = 54 and 200 + 92 = 292.
    EXPECT_EQ(panel->geometry(), QRect(54, 54, 292, 242));
    flasher.hide();
    test::drainEvents();
}

} // namespace
} // namespace paneprobe
