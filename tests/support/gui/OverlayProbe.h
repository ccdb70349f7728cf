#pragma once

#include "app/model/InspectionResult.h"
#include "core/Rect.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/XTestClient.h"

#include <QAbstractNativeEventFilter>
#include <QStringList>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace paneprobe::test {

// Runs Qt's event loop until the predicate holds, woken by events (a short
// heartbeat re-checks it); false on the timeout.
bool pumpUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs xdotool with the arguments; its exit status.
int xdotool(const QStringList& arguments);

// What a session's completion received. A session that outlives the probe
// (a failed assertion left the test early, and TearDown ends the session)
// calls a completion that does nothing.
struct CompletionProbe {
    int calls = 0;
    std::optional<InspectionResult> result;
    // Run inside the completion, after the result was stored.
    std::function<void()> onCall;

    std::function<void(std::optional<InspectionResult>)> completion() {
        return [this, alive = std::weak_ptr<int>(alive_)](std::optional<InspectionResult> delivered) {
            if (alive.expired()) {
                return;
            }
            ++calls;
            result = std::move(delivered);
            if (onCall) {
                onCall();
            }
        };
    }

  private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A window as another client sees it.
struct WindowState {
    bool viewable = false;
    bool overrideRedirect = false;
    bool inputOnly = false;
    std::uint8_t depth = 0;
    // Root coordinates.
    Rect frame;
};
std::optional<WindowState> windowState(XTestClient& client, xcb_window_t window);

// The number of rectangles of a window's bounding or input shape, and
// whether the bounding shape is the plain window rectangle.
struct ShapeState {
    std::size_t boundingRectangles = 0;
    bool boundingShaped = false;
    std::size_t inputRectangles = 0;
};
ShapeState shapeState(XTestClient& client, xcb_window_t window);

// The atoms of an ATOM list property of a window.
std::vector<xcb_atom_t> atomsOf(XTestClient& client, xcb_window_t window, const std::string& property);

// An override-redirect window of a test client.
TestWindowSpec overrideRedirectWindow(std::int16_t x, std::int16_t y, std::uint16_t width,
                                      std::uint16_t height);

// Whether another client can grab the pointer and the keyboard now, that
// is, no other client holds them. Lets go of what it grabbed.
bool othersCanGrab();

// The windows of this process that the raw on-screen window list reports,
// after every request Qt sent has been handled.
std::vector<std::uint32_t> ownListedWindows();

// The fixture application with three extra windows stacked over its main
// window, launched once for the whole test program.
struct FixtureScene {
    static constexpr int extraWindows = 3;
    // Launches it on first use; null when that failed (the reason is in
    // launchError).
    static FixtureScene* shared();
    static std::string launchError;

    std::unique_ptr<FixtureProcess> process;
    // The identical pair, front one first, and their bounds.
    std::uint32_t frontTwin = 0;
    std::uint32_t backTwin = 0;
    Rect twinBounds;
    // A point over the stacked extra windows and the main window.
    Point stackPoint;

    Point twinCentre() const { return Point{twinBounds.midX(), twinBounds.midY()}; }
};

// A test over the shared fixture scene, with Qt on the xcb platform.
// The pointer override is the middle of the identical pair.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    FixtureScene* scene_ = nullptr;
};

// Counts the pointer events that reach Qt's connection, so tests can wait
// until an event xdotool made has been handled.
class PointerEventCounter : public QAbstractNativeEventFilter {
  public:
    PointerEventCounter();
    ~PointerEventCounter() override;

    int releases(std::uint8_t button) const;
    int motions() const { return motions_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::map<std::uint8_t, int> releases_;
    int motions_ = 0;
};

} // namespace paneprobe::test
