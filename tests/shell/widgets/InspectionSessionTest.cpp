// The point-and-click inspection on a real X server, with the fixture
// application as the inspected program and real input from xdotool.
#include "app/inspection/InspectionSession.h"
#include "app/detail/HighlightView.h"
#include "app/detail/OverlayPanel.h"
#include "app/inspection/ShieldPanel.h"
#include "app/services/DisplayService.h"
#include "app/shell/Application.h"
#include "platform/x11/Displays.h"
#include "platform/x11/XOverlays.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/KeyPressCounter.h"
#include "tests/support/gui/OverlayProbe.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace paneprobe {
namespace {

using test::CompletionProbe;
using test::pumpUntil;
using test::xdotool;

class InspectionSessionTest : public test::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The real pointer rests away from every window of the fixture.
        ASSERT_EQ(xdotool({"mousemove", "1500", "900"}), 0);
    }

    void TearDown() override {
        if (auto running = InspectionSession::current()) {
            running->cancel();
        }
        SceneTest::TearDown();
        pumpUntil([] { return true; });
    }

    // Starts a session and waits for its first render.
    std::shared_ptr<InspectionSession>
    startSession(CompletionProbe& probe, AppSettings settings = {},
                 InspectionEnvironment environment = InspectionEnvironment::system()) {
        auto session = InspectionSession::create(settings, probe.completion(), std::move(environment));
        QObject::connect(session.get(), &InspectionSession::rendered, [this] { ++renders_; });
        const int before = renders_;
        session->start();
        EXPECT_TRUE(pumpUntil([&] { return renders_ > before || session->isFinished(); }));
        overlays_.clear();
        for (const ShieldPanel* shield : session->shields()) {
            overlays_.push_back(shield->windowId());
        }
        if (session->highlight()) {
            overlays_.push_back(static_cast<std::uint32_t>(session->highlight()->winId()));
        }
        if (session->infoPanel()) {
            overlays_.push_back(static_cast<std::uint32_t>(session->infoPanel()->winId()));
        }
        return session;
    }

    // Runs xdotool and waits for the render that follows.
    void pressAndWaitForRender(const QStringList& arguments,
                               const std::shared_ptr<InspectionSession>& session) {
        const int before = renders_;
        ASSERT_EQ(xdotool(arguments), 0);
        ASSERT_TRUE(pumpUntil([&] { return renders_ > before || session->isFinished(); }))
            << arguments.join(' ').toStdString();
    }

    // What must hold after any ending: no current session, none of the
    // overlays listed any more, and the pointer and keyboard free.
    void expectEverythingTornDown() {
        EXPECT_EQ(InspectionSession::current(), nullptr);
        const auto listed = test::ownListedWindows();
        for (std::uint32_t overlay : overlays_) {
            EXPECT_EQ(std::count(listed.begin(), listed.end(), overlay), 0)
                << "overlay " << overlay << " still listed";
        }
        EXPECT_TRUE(test::othersCanGrab());
    }

    // The highlight is the window with its margin, wider on the right where
    // the label needs it, and shows its label pill whole.
    static void expectHighlightAround(const HighlightPanel& highlight, const Rect& bounds) {
        const QRect frame = highlight.geometry();
        EXPECT_EQ(frame.left(), static_cast<int>(bounds.minX()) - 46);
        EXPECT_EQ(frame.top(), static_cast<int>(bounds.minY()) - 46);
        EXPECT_EQ(frame.height(), static_cast<int>(bounds.height()) + 92);
        EXPECT_GE(frame.width(), static_cast<int>(bounds.width()) + 92);
        const HighlightView& view = *highlight.view();
        const QRectF pill = view.pillRect();
        EXPECT_DOUBLE_EQ(pill.width(), HighlightView::pillWidth(view.label, view.detail, view.icon));
        EXPECT_LE(pill.right(), view.width() - 2);
    }

    static std::optional<std::int64_t> visibleIndexOf(const CandidateResult& result, std::uint32_t id) {
        const auto visible = result.visible();
        for (std::size_t i = 0; i < visible.size(); ++i) {
            if (visible[i].window.id == id) {
                return static_cast<std::int64_t>(i);
            }
        }
        return std::nullopt;
    }

    int renders_ = 0;
    std::vector<std::uint32_t> overlays_;
};

TEST_F(InspectionSessionTest, CoversEachMonitorAndOutlinesTheSuggestedWindowAboveEverything) {
    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    ASSERT_NE(InspectionSession::current(), nullptr);
    EXPECT_TRUE(session->grabs().pointer);
    EXPECT_TRUE(session->grabs().keyboard);
    EXPECT_FALSE(test::othersCanGrab());

    test::XTestClient client;
    const auto monitors = Displays::monitors();
    ASSERT_EQ(session->shields().size(), monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto state = test::windowState(client, session->shields()[i]->windowId());
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->inputOnly);
        EXPECT_TRUE(state->overrideRedirect);
        EXPECT_TRUE(state->viewable);
        EXPECT_EQ(state->frame, monitors[i].rootFrame);
    }

    // The suggestion is one of the pair, and the highlight surrounds it.
    const auto selected = session->selected();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->window.id == scene_->frontTwin || selected->window.id == scene_->backTwin);
    HighlightPanel* highlight = session->highlight();
    ASSERT_NE(highlight, nullptr);
    const auto highlightState = test::windowState(client, static_cast<xcb_window_t>(highlight->winId()));
    ASSERT_TRUE(highlightState);
    EXPECT_TRUE(highlightState->viewable);
    EXPECT_TRUE(highlightState->overrideRedirect);
    const QRect highlightFrame = highlight->geometry();
    EXPECT_EQ(highlightState->frame,
              Rect(highlightFrame.x(), highlightFrame.y(), highlightFrame.width(), highlightFrame.height()));
    expectHighlightAround(*highlight, scene_->twinBounds);
    EXPECT_EQ(highlight->view()->label, QStringLiteral("PaneprobeFixture"));
    EXPECT_EQ(highlight->view()->detail, QStringLiteral("100 × 132"));

    // Clicks pass through the highlight and the information panel, which
    // stay out of taskbars, pagers and the Window menu.
    ASSERT_NE(session->infoPanel(), nullptr);
    for (QWidget* panel : {static_cast<QWidget*>(highlight), static_cast<QWidget*>(session->infoPanel())}) {
        const auto window = static_cast<xcb_window_t>(panel->winId());
        EXPECT_EQ(test::shapeState(client, window).inputRectangles, 0u);
        EXPECT_FALSE(Application::visibleWindows().contains(panel)) << "listed in the Window menu";
        const auto states = test::atomsOf(client, window, "_NET_WM_STATE");
        for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            EXPECT_EQ(std::count(states.begin(), states.end(), client.atom(state)), 1) << state;
        }
    }

    // Stacked shields, then the highlight, then the information panel, on
    // top of every other window.
    XOverlays::sync();
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
        client.connection(), xcb_query_tree(client.connection(), client.root()), nullptr));
    ASSERT_TRUE(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree.get()));
    const auto position = [&](std::uint32_t window) {
        return std::find(order.begin(), order.end(), window) - order.begin();
    };
    const auto infoPosition = position(static_cast<std::uint32_t>(session->infoPanel()->winId()));
    const auto highlightPosition = position(static_cast<std::uint32_t>(highlight->winId()));
    EXPECT_EQ(infoPosition, static_cast<std::ptrdiff_t>(order.size()) - 1);
    EXPECT_LT(highlightPosition, infoPosition);
    for (const ShieldPanel* shield : session->shields()) {
        EXPECT_LT(position(shield->windowId()), highlightPosition);
    }

    // The raw list reports every overlay as ours; the ranked snapshot has none.
    const auto listed = test::ownListedWindows();
    for (std::uint32_t overlay : overlays_) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), overlay), 1)
            << "overlay " << overlay << " not listed";
    }
    EXPECT_TRUE(std::none_of(session->windows().begin(), session->windows().end(),
                             [](const WindowInfo& window) { return window.ownerPID == ::getpid(); }));
    EXPECT_FALSE(session->windows().empty());

    session->cancel();
    expectEverythingTornDown();
}

TEST_F(InspectionSessionTest, TwoMonitorsGetOneShieldEach) {
    test::XTestClient client;
    ASSERT_TRUE(client.setMonitor("ProbeLeft", Rect(0, 0, 960, 1080), true, true));
    ASSERT_TRUE(client.setMonitor("ProbeRight", Rect(960, 0, 960, 1080), false, false));
    const auto cleanUp = [&] {
        client.deleteMonitor("ProbeLeft");
        client.deleteMonitor("ProbeRight");
        pumpUntil([] { return QGuiApplication::screens().size() == 1; });
    };
    // Qt must know the new screens before the session starts, or their
    // arrival would cancel it.
    ASSERT_TRUE(pumpUntil([] { return QGuiApplication::screens().size() == 2; }));

    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_EQ(session->shields().size(), 2u);
    const auto monitors = Displays::monitors();
    ASSERT_EQ(monitors.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto state = test::windowState(client, session->shields()[i]->windowId());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->frame, monitors[i].rootFrame);
        EXPECT_EQ(session->shields()[i]->frame(), monitors[i].frame);
    }
    session->cancel();
    expectEverythingTornDown();
    cleanUp();
}

// Each way of confirming delivers the pair's ranking at the override point.
class InspectionConfirmTest : public InspectionSessionTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(InspectionConfirmTest, DeliversTheIdenticalPairWithTheSuggestionSelected) {
    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    const QStringList input = QString::fromUtf8(GetParam()).split(' ');
    ASSERT_EQ(xdotool(input), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(probe.calls, 1);
    ASSERT_TRUE(probe.result);
    const InspectionResult& result = *probe.result;
    EXPECT_EQ(result.origin, InspectionResult::Origin::interactive);
    EXPECT_EQ(result.point, scene_->twinCentre());
    const auto visible = result.ranking.visible();
    for (std::uint32_t twin : {scene_->frontTwin, scene_->backTwin}) {
        const auto index = visibleIndexOf(result.ranking, twin);
        ASSERT_TRUE(index) << "twin " << twin << " is not a candidate";
        EXPECT_EQ(visible[static_cast<std::size_t>(*index)].duplicateCount, 2);
    }
    const auto suggested = result.ranking.suggested();
    ASSERT_TRUE(suggested);
    EXPECT_TRUE(suggested->window.id == scene_->frontTwin || suggested->window.id == scene_->backTwin);
    EXPECT_EQ(result.selectedID, suggested->window.id);
    EXPECT_FALSE(result.windows.empty());
    EXPECT_FALSE(result.displays.empty());
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(Inputs, InspectionConfirmTest,
                         ::testing::Values("click 1", "key Return", "key KP_Enter"));

enum class Ending { rightClick, escape, cancelCommand, idleTimeout, screenChange, newerSession };

class InspectionEndingTest : public InspectionSessionTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(InspectionEndingTest, EndsWithoutAResultAndReleasesEverything) {
    InspectionEnvironment environment = InspectionEnvironment::system();
    if (GetParam() == Ending::idleTimeout) {
        environment.idleTimeout = std::chrono::milliseconds(300);
    }
    CompletionProbe probe;
    auto session = startSession(probe, AppSettings{}, environment);
    ASSERT_FALSE(session->isFinished());

    test::XTestClient client;
    std::shared_ptr<InspectionSession> newer;
    CompletionProbe newerProbe;
    bool newerHadPanelsWhenFirstEnded = true;
    switch (GetParam()) {
    case Ending::rightClick:
        ASSERT_EQ(xdotool({"click", "3"}), 0);
        break;
    case Ending::escape:
        ASSERT_EQ(xdotool({"key", "Escape"}), 0);
        break;
    case Ending::cancelCommand:
        ASSERT_EQ(xdotool({"key", "ctrl+period"}), 0);
        break;
    case Ending::idleTimeout:
        break;
    case Ending::screenChange:
        ASSERT_TRUE(client.setMonitor("ProbeExtra", Rect(0, 0, 960, 540), false, false));
        break;
    case Ending::newerSession:
        newer = InspectionSession::create(AppSettings{}, newerProbe.completion());
        probe.onCall = [&] { newerHadPanelsWhenFirstEnded = !newer->shields().empty(); };
        newer->start();
        break;
    }
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(probe.result);
    EXPECT_TRUE(session->isFinished());
    if (newer) {
        EXPECT_FALSE(newerHadPanelsWhenFirstEnded);
        EXPECT_EQ(InspectionSession::current(), newer);
        newer->cancel();
        EXPECT_EQ(newerProbe.calls, 1);
    }
    expectEverythingTornDown();
    if (GetParam() == Ending::screenChange) {
        client.deleteMonitor("ProbeExtra");
        pumpUntil([] { return QGuiApplication::screens().size() == 1; });
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, InspectionEndingTest,
                         ::testing::Values(Ending::rightClick, Ending::escape, Ending::cancelCommand,
                                           Ending::idleTimeout, Ending::screenChange, Ending::newerSession));

TEST_F(InspectionSessionTest, MiddleClicksAndDragsReachNothingUnderneath) {
    // A window of another client under the shields, listening for the pointer.
    test::XTestClient underneath;
    const xcb_window_t window = underneath.create(test::overrideRedirectWindow(1400, 800, 200, 200));
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::uint32_t mask =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_change_window_attributes(underneath.connection(), window, XCB_CW_EVENT_MASK, &mask);
    underneath.sync();

    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    while (xcb_generic_event_t* event = xcb_poll_for_event(underneath.connection())) {
        std::free(event);
    }

    test::PointerEventCounter counter;
    ASSERT_EQ(xdotool({"mousemove", "1500", "900", "click", "2", "mousedown", "2", "mousemove_relative", "40",
                       "30", "mouseup", "2", "mousedown", "1"}),
              0);
    // The primary press confirms; everything before it has been handled by then.
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    EXPECT_EQ(counter.releases(2), 2);
    EXPECT_TRUE(probe.result) << "the middle button and the drag must not end the inspection";

    underneath.sync();
    int pointerEvents = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(underneath.connection())) {
        const std::uint8_t type = event->response_type & 0x7F;
        pointerEvents += type == XCB_BUTTON_PRESS || type == XCB_MOTION_NOTIFY;
        std::free(event);
    }
    EXPECT_EQ(pointerEvents, 0);
    underneath.destroy(window);
}

// A window of another client under the pointer, with the keyboard focus,
// that hears the events of `mask`. The focus goes back to the pointer root
// when it goes.
class FocusedWindowUnderneath {
  public:
    explicit FocusedWindowUnderneath(std::uint32_t mask) {
        window_ = client_.create(test::overrideRedirectWindow(1400, 800, 200, 200));
        if (window_ == XCB_WINDOW_NONE)
            return;
        xcb_change_window_attributes(client_.connection(), window_, XCB_CW_EVENT_MASK, &mask);
        xcb_set_input_focus(client_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        client_.sync();
    }
    ~FocusedWindowUnderneath() {
        if (window_ == XCB_WINDOW_NONE)
            return;
        xcb_set_input_focus(client_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        client_.destroy(window_);
    }
    xcb_window_t window() const { return window_; }
    // The types of the key and button events (2 to 5) it heard since the
    // last call.
    std::vector<std::uint8_t> heard() {
        std::vector<std::uint8_t> types;
        while (xcb_generic_event_t* event = xcb_poll_for_event(client_.connection())) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type >= XCB_KEY_PRESS && type <= XCB_BUTTON_RELEASE)
                types.push_back(type);
            std::free(event);
        }
        return types;
    }
    void sync() { client_.sync(); }

  private:
    test::XTestClient client_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// A press that ends the inspection, held until it has ended, then let go.
struct EndingPress {
    const char* name;
    const char* press;
    const char* release;
    bool delivers;
};

class InspectionEndingPressTest : public InspectionSessionTest,
                                  public ::testing::WithParamInterface<EndingPress> {};

TEST_P(InspectionEndingPressTest, ItsReleaseReachesNothingUnderneath) {
    FocusedWindowUnderneath underneath(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
    ASSERT_NE(underneath.window(), XCB_WINDOW_NONE);

    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    underneath.heard();

    ASSERT_EQ(xdotool(QString::fromUtf8(GetParam().press).split(' ')), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(probe.result.has_value(), GetParam().delivers);
    ASSERT_EQ(xdotool(QString::fromUtf8(GetParam().release).split(' ')), 0);
    // The grab kept for the release ends with it.
    EXPECT_TRUE(pumpUntil([] { return test::othersCanGrab(); }));

    underneath.sync();
    EXPECT_EQ(underneath.heard(), std::vector<std::uint8_t>{}) << "key and button events (2 to 5) underneath";
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(
    Presses, InspectionEndingPressTest,
    ::testing::Values(EndingPress{"Click", "mousedown 1", "mouseup 1", true},
                      EndingPress{"RightClick", "mousedown 3", "mouseup 3", false},
                      EndingPress{"Return", "keydown Return", "keyup Return", true},
                      EndingPress{"Escape", "keydown Escape", "keyup Escape", false},
                      // Back and forward, held while a key ends it.
                      EndingPress{"BackHeld", "mousedown 8 key Escape", "mouseup 8", false},
                      EndingPress{"ForwardHeld", "mousedown 9 key Return", "mouseup 9", true}),
    [](const ::testing::TestParamInfo<EndingPress>& info) { return info.param.name; });

class InspectionHeldKeyTest : public InspectionSessionTest,
                              public ::testing::WithParamInterface<EndingPress> {};

TEST_P(InspectionHeldKeyTest, ItsRepeatsReachNothingUnderneath) {
    FocusedWindowUnderneath underneath(XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
    ASSERT_NE(underneath.window(), XCB_WINDOW_NONE);
    const auto release = qScopeGuard([&] { xdotool(QString::fromUtf8(GetParam().release).split(' ')); });
    std::size_t received = 0;
    const auto collect = [&] { received += underneath.heard().size(); };

    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    underneath.heard();

    test::KeyPressCounter counter;
    ASSERT_EQ(xdotool(QString::fromUtf8(GetParam().press).split(' ')), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(probe.result.has_value(), GetParam().delivers);
    // Held past the server's repeat delay: auto-repeat's presses come one
    // after another, to this process while it keeps the grab, else to the
    // focused window underneath.
    ASSERT_TRUE(pumpUntil([&] {
        collect();
        return counter.presses() >= 4 || received > 0;
    }));
    ASSERT_EQ(xdotool(QString::fromUtf8(GetParam().release).split(' ')), 0);
    EXPECT_TRUE(pumpUntil([] { return test::othersCanGrab(); }));
    underneath.sync();
    collect();
    EXPECT_EQ(received, 0u) << "key events underneath after " << counter.presses() << " presses here";
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(Keys, InspectionHeldKeyTest,
                         ::testing::Values(EndingPress{"Return", "keydown Return", "keyup Return", true},
                                           EndingPress{"Escape", "keydown Escape", "keyup Escape", false}),
                         [](const ::testing::TestParamInfo<EndingPress>& info) { return info.param.name; });

// A key already down when the inspection grabs the keyboard, such as the
// Return that started it, held: its repeats are no command until it is up.
class InspectionKeyDownBeforeTest : public InspectionSessionTest,
                                    public ::testing::WithParamInterface<EndingPress> {};

TEST_P(InspectionKeyDownBeforeTest, ItsRepeatsAreNoCommandUntilItIsReleased) {
    const EndingPress& key = GetParam();
    const auto release = qScopeGuard([&] { xdotool(QString::fromUtf8(key.release).split(' ')); });
    ASSERT_EQ(xdotool(QString::fromUtf8(key.press).split(' ')), 0);

    test::KeyPressCounter counter;
    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    // Held past the server's repeat delay: auto-repeat's presses reach the shield.
    ASSERT_TRUE(pumpUntil([&] { return counter.presses() >= 4; }));
    EXPECT_EQ(probe.calls, 0) << "a repeat of a key held from before ended the inspection";
    ASSERT_EQ(xdotool(QString::fromUtf8(key.release).split(' ')), 0);

    // Up again, the key is a command.
    ASSERT_EQ(xdotool(QString::fromUtf8(key.press).split(' ')), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(probe.result.has_value(), key.delivers);
    ASSERT_EQ(xdotool(QString::fromUtf8(key.release).split(' ')), 0);
    EXPECT_TRUE(pumpUntil([] { return test::othersCanGrab(); }));
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(Keys, InspectionKeyDownBeforeTest,
                         ::testing::Values(EndingPress{"Return", "keydown Return", "keyup Return", true},
                                           EndingPress{"Escape", "keydown Escape", "keyup Escape", false}),
                         [](const ::testing::TestParamInfo<EndingPress>& info) { return info.param.name; });

// Runs xdotool with `arguments` once, on the turn of the event loop after
// the one that handled the first key release reaching Qt's connection while
// it lives, ahead of the calls that handling queued and of the events that
// came since: the server has the new press while the release is being
// settled, as when a user lets go of a key and presses it again while the
// program is busy.
class PressAfterRelease : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit PressAfterRelease(QStringList arguments) : arguments_(std::move(arguments)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PressAfterRelease() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool pressed() const { return pressed_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!armed_ && eventType == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7F) == XCB_KEY_RELEASE) {
            // Asked before the overlays' filter, so queued before its settle.
            armed_ = true;
            QMetaObject::invokeMethod(
                this, [this] { pressed_ = xdotool(arguments_) == 0; }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QStringList arguments_;
    bool armed_ = false;
    bool pressed_ = false;
};

// The server's auto-repeat, for every key.
void setAutoRepeat(test::XTestClient& client, bool on) {
    const std::uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(client.connection(), XCB_KB_AUTO_REPEAT_MODE, &mode);
    client.sync();
}

// A key down from before the grab, released and pressed again at once: its
// release is settled after the server has the new press, so the server's
// key state reports it down as during auto-repeat, and only the press's
// time tells that it is no repeat. The new press is a command.
class InspectionKeyPressedAgainTest : public InspectionSessionTest,
                                      public ::testing::WithParamInterface<EndingPress> {};

TEST_P(InspectionKeyPressedAgainTest, APressRightAfterItsReleaseIsACommand) {
    const EndingPress& key = GetParam();
    const QStringList press = QString::fromUtf8(key.press).split(' ');
    const QStringList release = QString::fromUtf8(key.release).split(' ');
    // Without auto-repeat the real release is the key's only one.
    test::XTestClient keyboard;
    ASSERT_TRUE(keyboard.ok());
    setAutoRepeat(keyboard, false);
    const auto restore = qScopeGuard([&] {
        xdotool(release);
        setAutoRepeat(keyboard, true);
    });
    ASSERT_EQ(xdotool(press), 0);

    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_FALSE(session->isFinished());
    PressAfterRelease again(press);
    ASSERT_EQ(xdotool(release), 0);
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_TRUE(again.pressed());
    EXPECT_EQ(probe.result.has_value(), key.delivers);
    ASSERT_EQ(xdotool(release), 0);
    EXPECT_TRUE(pumpUntil([] { return test::othersCanGrab(); }));
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(Keys, InspectionKeyPressedAgainTest,
                         ::testing::Values(EndingPress{"Return", "keydown Return", "keyup Return", true},
                                           EndingPress{"Escape", "keydown Escape", "keyup Escape", false}),
                         [](const ::testing::TestParamInfo<EndingPress>& info) { return info.param.name; });

// A stepping key (Tab, an arrow) already down when the inspection grabs the
// keyboard, held past the repeat delay: its repeats move no candidate.
class InspectionSteppingKeyDownBeforeTest : public InspectionSessionTest,
                                            public ::testing::WithParamInterface<const char*> {};

TEST_P(InspectionSteppingKeyDownBeforeTest, ItsRepeatsMoveNothingUntilItIsReleased) {
    const QString key = QString::fromUtf8(GetParam());
    const auto release = qScopeGuard([&] { xdotool({"keyup", key}); });
    DisplayService::pointerOverride = scene_->stackPoint;
    ASSERT_EQ(xdotool({"keydown", key}), 0);

    CompletionProbe probe;
    auto session = startSession(probe);
    // Installed after the session's own filter, so asked first: it counts
    // every press, swallowed there or not.
    test::KeyPressCounter counter;
    ASSERT_TRUE(session->result());
    const auto suggested = session->result()->suggested();
    ASSERT_TRUE(suggested);
    const auto n = static_cast<std::int64_t>(session->result()->visible().size());
    ASSERT_GE(n, 3) << "the point should lie over several of the fixture's windows";
    // Held past the server's repeat delay: auto-repeat's presses reach the
    // shield, each rendered if it moved the candidate.
    ASSERT_TRUE(pumpUntil([&] { return counter.presses() >= 4; }));
    pumpUntil([] { return true; });
    EXPECT_EQ(session->manualIndex(), std::nullopt)
        << "the repeats of a key held from before moved the candidate";
    ASSERT_TRUE(session->selected());
    EXPECT_EQ(session->selected()->window.id, suggested->window.id);
    ASSERT_EQ(xdotool({"keyup", key}), 0);

    // Up again, one press is one step.
    const std::int64_t s = *visibleIndexOf(*session->result(), suggested->window.id);
    pressAndWaitForRender({"key", key}, session);
    EXPECT_EQ(session->manualIndex(), (s + 1) % n);
    session->cancel();
    expectEverythingTornDown();
}

INSTANTIATE_TEST_SUITE_P(Keys, InspectionSteppingKeyDownBeforeTest, ::testing::Values("Tab", "Down", "Right"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

TEST_F(InspectionSessionTest, KeysAndTheWheelStepThroughTheCandidatesWithWrapAround) {
    DisplayService::pointerOverride = scene_->stackPoint;
    CompletionProbe probe;
    auto session = startSession(probe);
    ASSERT_TRUE(session->result());
    const auto n = static_cast<std::int64_t>(session->result()->visible().size());
    ASSERT_GE(n, 3) << "the point should lie over several of the fixture's windows";
    const auto suggested = session->result()->suggested();
    ASSERT_TRUE(suggested);
    const std::int64_t s = *visibleIndexOf(*session->result(), suggested->window.id);
    const auto at = [n](std::int64_t i) { return ((i % n) + n) % n; };

    const struct {
        QStringList input;
        std::int64_t expected;
    } steps[] = {
        {{"key", "Tab"}, at(s + 1)}, {{"key", "shift+Tab"}, at(s)}, {{"key", "Up"}, at(s - 1)},
        {{"key", "Down"}, at(s)},    {{"key", "Left"}, at(s - 1)},  {{"key", "Right"}, at(s)},
        {{"click", "5"}, at(s + 1)}, {{"click", "4"}, at(s)},
    };
    for (const auto& step : steps) {
        pressAndWaitForRender(step.input, session);
        EXPECT_EQ(session->manualIndex(), step.expected) << step.input.join(' ').toStdString();
    }
    // Once round the whole list and back where it began.
    for (std::int64_t k = 1; k <= n; ++k) {
        pressAndWaitForRender({"key", "Down"}, session);
        EXPECT_EQ(session->manualIndex(), at(s + k));
    }
    // The highlight follows the manual choice.
    pressAndWaitForRender({"key", "Down"}, session);
    const auto chosen = session->selected();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->window.id, session->result()->visible()[static_cast<std::size_t>(at(s + 1))].window.id);
    EXPECT_EQ(session->hud().selectedID(), chosen->window.id);
    session->cancel();
}

TEST_F(InspectionSessionTest, AMoveOfMoreThanTwoPointsReturnsToTheSuggestion) {
    const Point start = scene_->stackPoint;
    DisplayService::pointerOverride = start;
    CompletionProbe probe;
    auto session = startSession(probe);
    pressAndWaitForRender({"key", "Down"}, session);
    const auto manual = session->manualIndex();
    ASSERT_TRUE(manual);

    // The timer picks up the moved point.
    const auto moveTo = [&](Point point) {
        const int before = renders_;
        DisplayService::pointerOverride = point;
        ASSERT_TRUE(pumpUntil([&] { return renders_ > before; }));
    };
    moveTo(Point{start.x + 2, start.y});
    EXPECT_EQ(session->manualIndex(), manual);
    moveTo(Point{start.x + 4.1, start.y});
    EXPECT_EQ(session->manualIndex(), std::nullopt);
    EXPECT_EQ(session->selected()->window.id, session->result()->suggested()->window.id);
    session->cancel();
}

TEST_F(InspectionSessionTest, TheHighlightAndThePanelFollowTheRealPointerWithOrWithoutAButtonHeld) {
    DisplayService::pointerOverride.reset();
    CompletionProbe probe;
    auto session = startSession(probe);
    const auto& windows = session->windows();
    const auto panel = std::find_if(windows.begin(), windows.end(), [](const WindowInfo& window) {
        return window.title == "Floating Panel";
    });
    ASSERT_NE(panel, windows.end());

    const struct {
        Point point;
        std::vector<std::uint32_t> expected;
    } moves[] = {
        {scene_->twinCentre(), {scene_->frontTwin, scene_->backTwin}},
        {Point{panel->bounds.midX(), panel->bounds.midY()}, {panel->id}},
    };
    // No button, then the middle one, which does not end the inspection.
    for (const char* held : {"", "2"}) {
        SCOPED_TRACE(std::string("button held: ") + held);
        // Let go however the loop ends, or later tests start with it down.
        const auto release = qScopeGuard([held] {
            if (*held) {
                xdotool({"mouseup", held});
            }
        });
        if (*held) {
            ASSERT_EQ(xdotool({"mousedown", held}), 0);
        }
        for (const auto& move : moves) {
            ASSERT_EQ(xdotool({"mousemove", QString::number(move.point.x), QString::number(move.point.y)}),
                      0);
            ASSERT_TRUE(pumpUntil([&] {
                const auto selected = session->selected();
                return selected && session->result()->point == move.point &&
                       std::count(move.expected.begin(), move.expected.end(), selected->window.id) == 1;
            }));
            expectHighlightAround(*session->highlight(), session->selected()->window.bounds);
            EXPECT_EQ(session->infoPanel()->geometry().topLeft(),
                      QPoint(static_cast<int>(move.point.x) + 22, static_cast<int>(move.point.y) + 22));
        }
    }
    EXPECT_FALSE(session->isFinished());
    session->cancel();
}

TEST(InspectionTerminationTest, SigtermEndsTheInspectionAndTheProcessCleanly) {
    QProcess process;
    process.start(QStringLiteral(PANEPROBE_INSPECTION_UNTIL_SIGNAL), {});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(pumpUntil([&] {
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
        return output.contains("ready") || process.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(output.contains("ready")) << output.toStdString();
    EXPECT_FALSE(test::othersCanGrab());

    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    output += process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(output.contains("cancelled")) << output.toStdString();
    EXPECT_TRUE(test::othersCanGrab());
}

} // namespace
} // namespace paneprobe
