/*
 * Helpers for GUI tests that watch windows from the X server's side. They pump Qt's event loop
 * until a condition holds, and read a window's attributes, shape and ATOM-list properties through
 * a separate test client. They also check whether pointer and keyboard grabs are free.
 * FixtureScene launches the fixture program once, waits for its windows and finds the two windows
 * with equal bounds. SceneTest fetches that scene in SetUp and points DisplayService's pointer
 * override at the pair's centre until TearDown. PointerEventCounter counts releases and motions on
 * Qt's own connection for as long as it lives.
 */
#include "tests/support/gui/OverlayProbe.h"

#include "app/services/DisplayService.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/applications/WindowServer.h"
#include "platform/x11/XGrabs.h"
#include "platform/x11/XOverlays.h"
#include "tests/support/WindowListProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <xcb/shape.h>

#include <unistd.h>

namespace paneprobe::test {

namespace Key = WindowInfoParser::Key;

bool pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // The timer is never connected: its 20 ms timeouts only wake WaitForMoreEvents, so the
    // predicate is re-checked even when no other event arrives.
    QTimer heartbeat;
    heartbeat.start(20);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Delivers pending deleteLater deletions, so a predicate that waits for an object to be
        // destroyed can see it happen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

int xdotool(const QStringList& arguments) {
    // Blocks until xdotool ends; QProcess::execute gives -2 when it cannot start and -1 when it
    // crashes.
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

std::optional<WindowState> windowState(XTestClient& client, xcb_window_t window) {
    xcb_connection_t* c = client.connection();
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // A failed request gives a null reply, so a window that no longer exists yields nullopt rather
    // than a partial state.
    if (!attributes || !geometry) {
        return std::nullopt;
    }
    WindowState state;
    state.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    state.overrideRedirect = attributes->override_redirect != 0;
    state.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    state.depth = geometry->depth;
    state.frame = Rect(geometry->x, geometry->y, geometry->width, geometry->height);
    return state;
}

ShapeState shapeState(XTestClient& client, xcb_window_t window) {
    xcb_connection_t* c = client.connection();
    ShapeState state;
    XReply<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr));
    // A missing extents reply counts as not shaped.
    state.boundingShaped = extents && extents->bounding_shaped;
    // Runs twice, once per shape kind; a missing reply stores a count of 0 for that kind.
    for (const auto kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        XReply<xcb_shape_get_rectangles_reply_t> rectangles(
            xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), nullptr));
        const std::size_t count = rectangles ? rectangles->rectangles_len : 0;
        (kind == XCB_SHAPE_SK_BOUNDING ? state.boundingRectangles : state.inputRectangles) = count;
    }
    return state;
}

std::vector<xcb_atom_t> atomsOf(XTestClient& client, xcb_window_t window, const std::string& property) {
    xcb_connection_t* c = client.connection();
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, client.atom(property), XCB_ATOM_ATOM, 0, 64), nullptr));
    // A missing property or one of another format gives an empty list.
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes make 3 atoms.
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

TestWindowSpec overrideRedirectWindow(std::int16_t x, std::int16_t y, std::uint16_t width,
                                      std::uint16_t height) {
    TestWindowSpec spec;
    spec.overrideRedirect = true;
    spec.x = x;
    spec.y = y;
    spec.width = width;
    spec.height = height;
    return spec;
}

bool othersCanGrab() {
    XTestClient other;
    // A fresh client is a connection of its own, so a grab held by this process's Qt connection
    // counts as held by another client.
    const xcb_window_t window = other.create(overrideRedirectWindow(0, 0, 10, 10));
    if (window == XCB_WINDOW_NONE) {
        return false;
    }
    xcb_connection_t* c = other.connection();
    XReply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    XReply<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    // Ungrabs before the statuses are read, so a successful probe never keeps a grab; sync makes
    // the ungrabs reach the server before the client is destroyed.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    other.sync();
    // Both grabs must succeed; any other status, or a missing reply, means something holds them.
    return pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS && keyboard &&
           keyboard->status == XCB_GRAB_STATUS_SUCCESS;
}

std::vector<std::uint32_t> ownListedWindows() {
    XOverlays::sync();
    std::vector<std::uint32_t> ids;
    const Array list = WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionOnScreenOnly,
                                                    WindowServer::kCGNullWindowID);
    for (const Value& value : list) {
        const Dictionary* entry = value.dictionary();
        // Entries without an owner PID never match.
        if (entry && numberAt(*entry, Key::ownerPID) == static_cast<double>(::getpid())) {
            ids.push_back(static_cast<std::uint32_t>(*numberAt(*entry, Key::number)));
        }
    }
    return ids;
}

std::string FixtureScene::launchError;

FixtureScene* FixtureScene::shared() {
    // Both statics outlive every test.
    static std::unique_ptr<FixtureScene> scene;
    static bool tried = false;
    // The flag is set before the launch is tried, so a failed launch is never retried: each later
    // call returns null, and launchError keeps the first reason.
    if (tried) {
        return scene.get();
    }
    tried = true;
    auto made = std::make_unique<FixtureScene>();
    made->process = std::make_unique<FixtureProcess>(
        std::vector<std::string>{"--origin", "200,150", "--extra-windows", std::to_string(extraWindows)});
    if (!made->process->started()) {
        launchError = made->process->launchError();
        return nullptr;
    }
    // With the 3 extra windows, the fixture's own count plus 3 must all show.
    const std::size_t expected = FixtureProcess::kWindowCount + extraWindows;
    // A loaded machine may take its time to start a Qt program.
    if (made->process->waitForWindows(expected, std::chrono::seconds(30)).size() < expected) {
        launchError = "the fixture's windows did not all show";
        return nullptr;
    }
    // Front to back: the first of the pair met is the front one.
    const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
    // The outer loop ends once a pair is found; the front window must belong to the fixture, and
    // the back one is the first later window with the same bounds.
    for (std::size_t i = 0; i < windows.size() && made->frontTwin == 0; ++i) {
        for (std::size_t j = i + 1; j < windows.size(); ++j) {
            if (windows[i].ownerPID == made->process->pid() && windows[i].bounds == windows[j].bounds) {
                made->frontTwin = windows[i].id;
                made->backTwin = windows[j].id;
                made->twinBounds = windows[i].bounds;
                break;
            }
        }
    }
    // An id of 0 marks that no pair was found.
    if (made->frontTwin == 0) {
        launchError = "the fixture's identical pair is not listed";
        return nullptr;
    }
    // The extra windows sit 10, 21 and 32 points right of the origin and 40
    // below it, 120 × 80 each.
    made->stackPoint = Point{200 + 40, 150 + 60};
    // The scene is kept only when every step succeeded.
    scene = std::move(made);
    return scene.get();
}

void SceneTest::SetUp() {
    // A failed ASSERT in SetUp ends the test as a failure before its body runs.
    ASSERT_NE(XGrabs::connection(), nullptr) << "the tests need Qt on the xcb platform";
    scene_ = FixtureScene::shared();
    ASSERT_NE(scene_, nullptr) << FixtureScene::launchError;
    DisplayService::pointerOverride = scene_->twinCentre();
}

void SceneTest::TearDown() {
    // Clears the override so later tests see the real pointer position.
    DisplayService::pointerOverride.reset();
}

PointerEventCounter::PointerEventCounter() {
    // The filter counts only between construction and destruction.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerEventCounter::~PointerEventCounter() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

int PointerEventCounter::releases(std::uint8_t button) const {
    const auto it = releases_.find(button);
    // A button never released reads as 0.
    return it == releases_.end() ? 0 : it->second;
}

bool PointerEventCounter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only xcb events are looked at; any other event type passes untouched.
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking off the top bit also counts events that were sent with SendEvent.
    switch (event->response_type & 0x7F) {
    case XCB_BUTTON_RELEASE:
        // The detail field is the button number, so each button has its own count.
        ++releases_[reinterpret_cast<const xcb_button_release_event_t*>(event)->detail];
        break;
    case XCB_MOTION_NOTIFY:
        ++motions_;
        break;
    default:
        break;
    }
    // Returning false lets Qt go on handling every event as usual.
    return false;
}

} // namespace paneprobe::test
