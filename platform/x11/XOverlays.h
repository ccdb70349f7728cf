#pragma once

#include "core/Rect.h"
#include "platform/x11/KeyEvent.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace paneprobe {

// Everything this program writes to the X server for its overlays: the
// input-only shield windows that catch the pointer and the keyboard during an
// inspection, the active grabs, and the stacking and taskbar hints of the
// overlay windows Qt makes.
//
// All of it goes through Qt's own XCB connection (XGrabs::connection()), so
// the shields' events arrive where Qt reads them, on the main thread, and
// requests keep their order with the ones Qt sends for its windows. Main
// thread only; without Qt on xcb every call does nothing.
namespace XOverlays {

// Qt runs on xcb.
bool available();

// A compositing manager owns the _NET_WM_CM_S<screen> selection, so windows
// with an alpha channel are blended with what lies under them.
bool compositorRunning();

// What reached a shield window.
struct ShieldEvent {
    enum class Kind { pointerMoved, pointerDragged, buttonPressed, keyPressed };
    Kind kind = Kind::pointerMoved;
    // X button number: 1 primary, 2 middle, 3 secondary, 4 and 5 the wheel
    // up and down, 6 and 7 left and right.
    std::uint8_t button = 0;
    // The key of a press; absent for a key without a virtual key code.
    std::optional<KeyEvent> key;
    // Where the pointer was, in root coordinates (pointer events).
    Point root;
};

// Answers whether the event was used; an unused key press goes on to the
// other event filters (the hot key among them).
using ShieldHandler = std::function<bool(const ShieldEvent&)>;

// An invisible input-only window over a rectangle of the root, override-
// redirect, mapped above every other window and showing the crosshair cursor.
// Every pointer event in its area lands on it, with or without a compositor.
class ShieldWindow {
  public:
    ShieldWindow(const Rect& rootFrame, ShieldHandler handler);
    ~ShieldWindow();
    ShieldWindow(const ShieldWindow&) = delete;
    ShieldWindow& operator=(const ShieldWindow&) = delete;

    // XCB_WINDOW_NONE without an X connection.
    xcb_window_t id() const { return window_; }
    // Unmaps and destroys the window at once; its handler is never called
    // again. The grabs it held end with it.
    void close();

  private:
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// The active grabs this program holds.
struct Grabs {
    bool pointer = false;
    bool keyboard = false;
    bool operator==(const Grabs&) const = default;
};

// Grabs the pointer (with the crosshair cursor) and the keyboard for a
// shield window, each unless `held` says it is already ours; moving a held
// keyboard grab to another window goes through `moveKeyboard`. A part that
// another client holds stays false, and a later call can try again.
Grabs grabInput(xcb_window_t window, Grabs held);
// Points the held keyboard grab at another window.
void moveKeyboard(xcb_window_t window);
// Releases both grabs. A button or key that was pressed on a shield and is
// still down keeps its grab (moved to the root window) until it is released,
// and that release reaches no other client.
void releaseInput();

// Marks a top-level window that Qt made as an overlay before it is mapped:
// left out of taskbars and pagers.
void markOverlayWindow(std::uint32_t window);
// Raises windows to the top of the stacking order, in the order given, so
// the last one ends on top.
void raise(const std::vector<std::uint32_t>& bottomToTop);

// Calls the handler, on the main thread, whenever the X server announces a
// change of the screen configuration (RandR). Answers a token for removal.
int addScreenChangeHandler(std::function<void()> handler);
void removeScreenChangeHandler(int token);

// Waits until the server has handled every request sent so far on Qt's
// connection.
void sync();

// Modifier flags of a core X modifier state: Control is command, Mod4
// (Super) control, Mod1 (Alt) option.
ModifierFlags modifierFlags(std::uint16_t state);

} // namespace XOverlays

} // namespace paneprobe
