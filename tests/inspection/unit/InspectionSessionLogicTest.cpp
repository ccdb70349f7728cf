// The inspection's rules over a made-up desktop with a hand-moved clock.
#include "app/detail/HighlightView.h"
#include "app/detail/OverlayPanel.h"
#include "app/inspection/InspectionSession.h"
#include "app/inspection/ShieldPanel.h"
#include "app/services/DisplayService.h"
#include "tests/inspection/unit/FakeDesktop.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::Delivered;
using test::FakeDesktop;

// Key codes handleKey recognises, named here for readability.
enum : std::uint32_t {
    kReturn = 36,
    kTab = 48,
    kEscape = 53,
    kLeft = 123,
    kRight = 124,
    kDown = 125,
    kUp = 126
};

// Builds a KeyEvent with the given code and modifiers; by default there are no modifiers.
KeyEvent key(std::uint32_t code, ModifierFlags flags = {}) {
    KeyEvent event;
    event.keyCode = code;
    event.modifierFlags = flags;
    return event;
}

class InspectionSessionLogicTest : public ::testing::Test {
  protected:
    // Cancels any session a test left running and clears the static pointer override one test
    // sets. It then drains pending events so deferred work does not spill into the next test.
    void TearDown() override {
        if (auto running = InspectionSession::current()) {
            running->cancel();
        }
        DisplayService::pointerOverride.reset();
        test::drainEvents();
    }

    // The suggestion is the front-most window: position 0 of three.
    std::shared_ptr<InspectionSession> started(AppSettings settings = frontmost()) {
        // start performs the first tick right away. It reads the windows once and renders once
        // before returning, and renders counts each rendered signal.
        auto session = InspectionSession::create(settings, delivered.completion(), desktop.environment());
        QObject::connect(session.get(), &InspectionSession::rendered, [this] { ++renders; });
        session->start();
        return session;
    }

    static AppSettings frontmost() {
        AppSettings settings;
        settings.rankingPreference = RankingPreference::frontmost;
        return settings;
    }

    // The session's callbacks point into these members, so they must outlive every session a test
    // creates.
    FakeDesktop desktop;
    Delivered delivered;
    int renders = 0;
};

TEST_F(InspectionSessionLogicTest, TheFirstTickReadsTheWindowsAndRenders) {
    auto session = started();
    EXPECT_EQ(desktop.reads, 1);
    EXPECT_EQ(renders, 1);
    ASSERT_TRUE(session->result());
    // All three fake windows contain the pointer, so all three are visible and the front one, id
    // 10, is selected.
    EXPECT_EQ(session->result()->visible().size(), 3u);
    EXPECT_EQ(session->selected()->window.id, 10u);
    EXPECT_EQ(session->hud().candidates().size(), 3u);
    EXPECT_EQ(session->hud().selectedID(), 10u);
    EXPECT_EQ(session->hud().point(), desktop.mouse);
    ASSERT_NE(session->highlight(), nullptr);
    EXPECT_TRUE(session->highlight()->isVisible());
    ASSERT_NE(session->infoPanel(), nullptr);
    EXPECT_TRUE(session->infoPanel()->isVisible());
}

TEST_F(InspectionSessionLogicTest, ARestingPointerRereadsTheWindowsOnlyWhenTheSnapshotIsOld) {
    auto session = started();
    desktop.advance(100ms);
    session->tick();
    // 100 ms after start the snapshot is still fresh, so the tick does not read the windows.
    EXPECT_EQ(desktop.reads, 1);
    EXPECT_EQ(renders, 1);
    desktop.advance(200ms);
    session->tick();
    // 300 ms after start the snapshot has aged and is read again. The ranking is unchanged,
    // though, so nothing is rendered.
    EXPECT_EQ(desktop.reads, 2);
    EXPECT_EQ(renders, 1) << "an unchanged ranking under a resting pointer is not drawn again";
    // A window appearing under the resting pointer is noticed.
    WindowInfo front = desktop.windows.front();
    front.id = 99;
    // stackIndex −1 puts the new window in front of the old front window at index 0.
    front.stackIndex = -1;
    desktop.windows.insert(desktop.windows.begin(), front);
    desktop.advance(300ms);
    session->tick();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(session->selected()->window.id, 99u);
}

TEST_F(InspectionSessionLogicTest, KeysStepThroughTheCandidatesWithWrapAround) {
    auto session = started();
    const struct {
        KeyEvent key;
        std::int64_t expected;
    } steps[] = {
        {key(kUp), 2},  {key(kDown), 0}, {key(kLeft), 2}, {key(kRight), 0},
        {key(kTab), 1}, {key(kTab), 2},  {key(kTab), 0},  {key(kTab, ModifierFlag::shift), 2},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(session->handleKey(step.key));
        EXPECT_EQ(session->manualIndex(), step.expected);
        EXPECT_EQ(session->selected()->window.id, 10u + static_cast<std::uint32_t>(step.expected));
        EXPECT_EQ(session->hud().selectedID(), session->selected()->window.id);
    }
    // Key code 0 is not handled and returns false, so it falls through to the normal handling.
    EXPECT_FALSE(session->handleKey(key(0x00))) << "other keys are left to the standard handling";
}

TEST_F(InspectionSessionLogicTest, TheWheelStepsOnlyBeyondHalfALine) {
    auto session = started();
    auto* shield = new ShieldPanel(Monitor{});
    shield->session = session;
    const struct {
        double delta;
        std::optional<std::int64_t> expected;
    } steps[] = {{0.5, std::nullopt}, {-0.5, std::nullopt}, {-0.6, 1}, {0.6, 0}, {1.0, 2}, {-3.0, 0}};
    for (const auto& step : steps) {
        shield->view().scrollWheel(step.delta);
        EXPECT_EQ(session->manualIndex(), step.expected) << step.delta;
    }
    shield->closePanel();
}

TEST_F(InspectionSessionLogicTest, KeysAndScrollingChangeNothingWithoutAVisibleCandidate) {
    // Before the first ranking.
    auto session = InspectionSession::create(frontmost(), delivered.completion(), desktop.environment());
    // Before start there is no ranking. The key is still consumed, but no manual index is set.
    EXPECT_TRUE(session->handleKey(key(kDown)));
    session->cycle(1);
    EXPECT_EQ(session->manualIndex(), std::nullopt);
    // With nothing under the pointer.
    desktop.windows.clear();
    session->start();
    EXPECT_TRUE(session->handleKey(key(kDown)));
    EXPECT_EQ(session->manualIndex(), std::nullopt);
    // With an empty desktop the highlight stays hidden and the info panel reads "No windows here".
    EXPECT_FALSE(session->highlight()->isVisible());
    EXPECT_EQ(InspectionInfoView::content(session->hud()).count, QStringLiteral("No windows here"));
}

TEST_F(InspectionSessionLogicTest, SmallMovesKeepTheManualChoiceALargerOneDropsIt) {
    auto session = started();
    session->handleKey(key(kDown));
    ASSERT_EQ(session->manualIndex(), 1);
    // A drift of 1 point per tick keeps it however far it goes.
    for (int i = 0; i < 20; ++i) {
        desktop.mouse.x += 1;
        desktop.advance(10ms);
        session->tick();
    }
    EXPECT_EQ(session->manualIndex(), 1);
    desktop.mouse.x += 2;
    session->tick();
    // A move of 2 keeps the manual choice; a move of 2.1 drops it and the selection returns to the
    // suggestion, id 10.
    EXPECT_EQ(session->manualIndex(), 1);
    desktop.mouse.x += 2.1;
    session->tick();
    EXPECT_EQ(session->manualIndex(), std::nullopt);
    EXPECT_EQ(session->selected()->window.id, 10u);
}

TEST_F(InspectionSessionLogicTest, JitterIsNotInputAndTwoIdleMinutesCancel) {
    auto session = started();
    // Sub-half-point jitter every second for two minutes.
    for (int second = 1; second <= 120; ++second) {
        // Moves alternate between +0.4 and −0.4, below half a point, so they do not count as input
        // and the idle time keeps growing.
        desktop.mouse.x += second % 2 ? 0.4 : -0.4;
        desktop.advance(1s);
        session->tick();
    }
    EXPECT_FALSE(session->isFinished()) << "exactly two minutes is not more than two";
    // One more millisecond takes the idle time past two minutes. The session cancels itself and
    // delivers no result.
    desktop.advance(1ms);
    session->tick();
    EXPECT_TRUE(session->isFinished());
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_FALSE(delivered.result);
    EXPECT_EQ(InspectionSession::current(), nullptr);
}

TEST_F(InspectionSessionLogicTest, KeysAndMovesCountAsInput) {
    auto session = started();
    desktop.advance(100s);
    // The key at 100 s resets the idle time, so the tick at 200 s is only 100 s after input.
    session->handleKey(key(kDown));
    desktop.advance(100s);
    session->tick();
    EXPECT_FALSE(session->isFinished());
    // A move of 0.5 counts as input, unlike 0.4. Without it, 300 s would be 200 s idle and the
    // session would cancel.
    desktop.mouse.y += 0.5;
    session->tick();
    desktop.advance(100s);
    session->tick();
    EXPECT_FALSE(session->isFinished());
}

TEST_F(InspectionSessionLogicTest, ConfirmDeliversTheChosenWindowOnce) {
    auto session = started();
    // Up from index 0 wraps to index 2, window 12, which Return then confirms.
    session->handleKey(key(kUp));
    EXPECT_TRUE(session->handleKey(key(kReturn)));
    ASSERT_EQ(delivered.calls, 1);
    ASSERT_TRUE(delivered.result);
    EXPECT_EQ(delivered.result->selectedID, 12u);
    EXPECT_EQ(delivered.result->origin, InspectionResult::Origin::interactive);
    EXPECT_EQ(delivered.result->point, desktop.mouse);
    EXPECT_EQ(delivered.result->windows.size(), 3u);
    EXPECT_EQ(delivered.result->displays.size(), 1u);
    // Ending removes both overlays, and the session's accessors then return null.
    EXPECT_EQ(session->highlight(), nullptr);
    EXPECT_EQ(session->infoPanel(), nullptr);
    // Nothing runs after the end.
    session->confirm();
    session->cancel();
    session->end();
    // Once ended, keys are still consumed but trigger nothing; confirm, cancel, end and tick add
    // no second delivery.
    EXPECT_TRUE(session->handleKey(key(kEscape)));
    session->tick();
    EXPECT_EQ(delivered.calls, 1);
}

TEST_F(InspectionSessionLogicTest, CancelEndsWithoutAResultOnce) {
    auto session = started();
    // Escape cancels with no result, and later confirm or cancel calls add nothing.
    EXPECT_TRUE(session->handleKey(key(kEscape)));
    session->confirm();
    session->cancel();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_FALSE(delivered.result);
}

TEST_F(InspectionSessionLogicTest, ConfirmBeforeAnyRankingRanksTheCurrentSnapshot) {
    // The session is never started: confirm still delivers the mouse point, with no candidates and
    // no selected window.
    auto session = InspectionSession::create(frontmost(), delivered.completion(), desktop.environment());
    session->confirm();
    ASSERT_EQ(delivered.calls, 1);
    ASSERT_TRUE(delivered.result);
    EXPECT_TRUE(delivered.result->ranking.candidates.empty());
    EXPECT_EQ(delivered.result->selectedID, std::nullopt);
    EXPECT_EQ(delivered.result->point, desktop.mouse);
}

TEST_F(InspectionSessionLogicTest, ThePointerOverrideIsTheRankedPoint) {
    DisplayService::pointerOverride = Point{470, 370};
    auto session = started();
    ASSERT_TRUE(session->result());
    EXPECT_EQ(session->result()->point, (Point{470, 370}));
    // The frames span x 200–400, 150–450 and 100–500, so x 470 lies only in window 12's frame.
    EXPECT_EQ(session->selected()->window.id, 12u) << "only the back window reaches (470, 370)";
    session->confirm();
    EXPECT_EQ(delivered.result->point, (Point{470, 370}));
}

TEST_F(InspectionSessionLogicTest, WithoutFloatingInformationThereIsNoPanel) {
    AppSettings settings = frontmost();
    settings.showFloatingInfo = false;
    auto session = started(settings);
    EXPECT_EQ(session->infoPanel(), nullptr);
    // With floating info turned off there is no info panel, but the first render still happens.
    EXPECT_EQ(renders, 1);
}

// While running, the session is held through current(), so it outlives the scope that created it.
// Confirming releases it, and the weak pointer expires.
TEST_F(InspectionSessionLogicTest, ARunningSessionNeedsNoOutsideReference) {
    std::weak_ptr<InspectionSession> weak;
    {
        auto session = started();
        weak = session;
    }
    ASSERT_NE(InspectionSession::current(), nullptr);
    EXPECT_FALSE(weak.expired());
    InspectionSession::current()->confirm();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(InspectionSession::current(), nullptr);
}

TEST_F(InspectionSessionLogicTest, ANewerSessionCancelsTheRunningOne) {
    auto first = started();
    Delivered second;
    auto newer = InspectionSession::create(frontmost(), second.completion(), desktop.environment());
    // Starting the newer session cancels the first one, which delivers no result, and the newer
    // one becomes current.
    newer->start();
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_FALSE(delivered.result);
    EXPECT_EQ(InspectionSession::current(), newer);
    newer->cancel();
}

TEST_F(InspectionSessionLogicTest, IconsAreLookedUpOncePerProcessWhileFound) {
    // Not found: asked again on the next render.
    auto session = started();
    session->handleKey(key(kDown));
    // With a null icon, the start render and the Down render each look up the icon again, giving 2
    // lookups.
    EXPECT_EQ(desktop.iconLookups, 2);
    session->cancel();

    QPixmap pixels(16, 16);
    pixels.fill(Qt::red);
    desktop.icon = QIcon(pixels);
    desktop.iconLookups = 0;
    auto again = started();
    again->handleKey(key(kDown));
    again->handleKey(key(kDown));
    // Once an icon is found, three renders need only one lookup, because every fake window shares
    // PID 4242.
    EXPECT_EQ(desktop.iconLookups, 1);
    EXPECT_FALSE(again->highlight()->view()->icon.isNull());
}

} // namespace
} // namespace paneprobe
