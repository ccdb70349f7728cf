// The overlay windows on a real X server: translucent over a compositor,
// shaped without one, and the flasher's timing.
#include "app/detail/OverlayPanel.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/HighlightView.h"
#include "platform/x11/XOverlays.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace paneprobe {
namespace {

using test::pumpUntil;

// Fixture on a real X server. scene_ comes from SceneTest and provides the fixture application's
// window bounds.
class OverlayPanelTest : public test::SceneTest {
  protected:
    void TearDown() override {
        // The flasher is a shared singleton. Hiding it here keeps a highlight left up by the flash
        // test from leaking into the next test.
        HighlightFlasher::shared().hide();
        SceneTest::TearDown();
    }

    // A highlight around the fixture's pair, shown.
    static std::unique_ptr<HighlightPanel> highlightAround(const Rect& window) {
        auto panel = std::make_unique<HighlightPanel>();
        panel->show(window, QStringLiteral("PaneprobeFixture"), QStringLiteral("100 × 132"), QIcon(), Qt::red,
                    3);
        // Syncing with the server before returning means the window state probed next reflects the
        // show.
        XOverlays::sync();
        return panel;
    }

    static void screenshot(const char* name) {
        // Runs only when PANEPROBE_SCREENSHOTS names a directory. The 1.5 s wait uses an
        // always-false predicate as a plain pump so the compositor can draw first. Then
        // ImageMagick's import saves the root window there.
        if (qEnvironmentVariableIsSet("PANEPROBE_SCREENSHOTS")) {
            pumpUntil([] { return false; }, std::chrono::milliseconds(1500));
            QProcess::execute(
                "import", {"-window", "root", qEnvironmentVariable("PANEPROBE_SCREENSHOTS") + "/" + name});
        }
    }

    // A shown overlay that lets clicks through: 32 bits deep and unshaped
    // over a compositor, shaped to what it draws without one.
    static void expectShownOverlay(test::XTestClient& client, const QWidget& window, bool composited) {
        // The ASSERT here returns only from this helper; the calling test goes on to its next
        // statement.
        const auto id = static_cast<xcb_window_t>(window.winId());
        const auto state = test::windowState(client, id);
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->viewable);
        // Depth 32 must match composited exactly: a translucent window is 32 bits deep, and an
        // opaque one is not.
        EXPECT_EQ(state->depth == 32, composited);
        const auto shape = test::shapeState(client, id);
        // Without a compositor, the bounding shape must be made of more than one rectangle, so it
        // follows the drawn outline rather than a single box.
        EXPECT_EQ(shape.boundingShaped, !composited);
        if (!composited) {
            EXPECT_GT(shape.boundingRectangles, 1u);
        }
        // An input shape with zero rectangles is what lets clicks fall through to the windows
        // below.
        EXPECT_EQ(shape.inputRectangles, 0u);
    }
};

TEST_F(OverlayPanelTest, TranslucentOverACompositorAndShapedWithoutOne) {
    test::XTestClient client;
    {
        // picom runs with the xrender backend and an empty config. The block's scope bounds its
        // ChildProcess, and after the block the test waits until no compositor is reported.
        test::ChildProcess picom("/usr/bin/picom", {"--backend", "xrender", "--config", "/dev/null"});
        ASSERT_GT(picom.pid(), 0);
        ASSERT_TRUE(pumpUntil([] { return XOverlays::compositorRunning(); })) << "picom did not start";
        auto panel = highlightAround(scene_->twinBounds);
        ASSERT_TRUE(panel->isTranslucent());
        expectShownOverlay(client, *panel, true);
        screenshot("highlight-composited.png");
    }
    // The next overlays must be created with no compositor running, which the following check on
    // isTranslucent confirms.
    ASSERT_TRUE(pumpUntil([] { return !XOverlays::compositorRunning(); }));

    auto highlight = highlightAround(scene_->twinBounds);
    EXPECT_FALSE(highlight->isTranslucent());
    // A plain info panel with a label, ordered front and synced. It is checked against the same
    // uncomposited rules as the highlight.
    auto panel = std::make_unique<OverlayPanel>(QRect(1200, 600, 330, 200), OverlayLevel::info);
    panel->setContentView(new QLabel(QStringLiteral("Panel")));
    panel->orderFront();
    XOverlays::sync();
    expectShownOverlay(client, *highlight, false);
    expectShownOverlay(client, *panel, false);
    screenshot("highlight-shaped.png");
}

TEST_F(OverlayPanelTest, AHighlightWithNoRoomOnAnyScreenStaysHidden) {
    // The rectangle is far off every screen, so show leaves the panel hidden.
    auto panel = highlightAround(Rect(-5000, -5000, 100, 100));
    EXPECT_FALSE(panel->isVisible());
}

// The window is only 40 × 30, so the label pill runs past the outline on the right. It still has
// to stay within the panel, 2 px short of its width.
TEST_F(OverlayPanelTest, ALabelLongerThanTheWindowIsShownWhole) {
    const Rect window(500, 500, 40, 30);
    auto panel = highlightAround(window);
    ASSERT_TRUE(panel->isVisible());
    const HighlightView& view = *panel->view();
    const QRectF pill = view.pillRect();
    // At the outline's left edge, as wide as its texts, inside the panel.
    EXPECT_DOUBLE_EQ(pill.left(), view.target.left() - 1.5);
    EXPECT_DOUBLE_EQ(pill.width(), HighlightView::pillWidth(view.label, view.detail, view.icon));
    EXPECT_GT(pill.right(), view.target.right() + HighlightGeometry::margin);
    EXPECT_LE(pill.right(), view.width() - 2);
    // The panel's origin is 46 px up and left of the window: 500 − 46 = 454.
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(454, 454));
}

TEST_F(OverlayPanelTest, ASecondFlashMovesTheHighlightAndReplacesTheFirstHide) {
    HighlightFlasher& flasher = HighlightFlasher::shared();
    WindowInfo first;
    first.bounds = Rect(300, 300, 200, 100);
    WindowInfo second;
    second.bounds = scene_->twinBounds;
    QElapsedTimer clock;
    clock.start();
    // The first flash lasts 0.2 and the second 0.7. At 450 ms the first one's hide would have
    // passed but the second's would not.
    flasher.flash(first, QStringLiteral("First"), QIcon(), AppSettings{}, 0.2);
    HighlightPanel* panel = flasher.panel();
    ASSERT_NE(panel, nullptr);
    flasher.flash(second, QStringLiteral("Second"), QIcon(), AppSettings{}, 0.7);
    // The second flash reuses the first flash's panel and relabels it instead of opening another.
    EXPECT_EQ(flasher.panel(), panel) << "one highlight at a time";
    EXPECT_EQ(panel->view()->label, QStringLiteral("Second"));

    // Well past the first hide, the highlight is still up.
    pumpUntil([&] { return clock.elapsed() >= 450; });
    ASSERT_NE(flasher.panel(), nullptr);
    EXPECT_TRUE(flasher.panel()->isVisible());
    // Eventually the second hide removes the panel, and no hide is left pending.
    ASSERT_TRUE(pumpUntil([&] { return flasher.panel() == nullptr; }));
    EXPECT_FALSE(flasher.hasPendingHide());
}

} // namespace
} // namespace paneprobe
