#pragma once

#include "core/Rect.h"

#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe::test {

// A connection to `display` (DISPLAY when null) and the root of its screen;
// no connection when the server cannot be reached.
struct ScreenConnection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};
ScreenConnection connectToScreen(const char* display = nullptr);

// The atom of `name`; XCB_ATOM_NONE when the server gives none.
xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name);

// A top-level window to create. Texts are set byte for byte, so tests can
// hand over ill-formed UTF-8.
struct TestWindowSpec {
    std::optional<std::string> netWmName; // _NET_WM_NAME (UTF8_STRING)
    std::optional<std::string> wmName;    // WM_NAME (STRING)
    std::optional<std::uint32_t> pid;     // _NET_WM_PID
    // WM_CLIENT_MACHINE; with a pid and no machine, this machine's name, as
    // toolkits set it.
    std::optional<std::string> clientMachine;
    std::vector<std::string> types;       // _NET_WM_WINDOW_TYPE atom names
    std::vector<std::string> states;      // initial _NET_WM_STATE atom names
    std::optional<std::uint32_t> opacity; // _NET_WM_WINDOW_OPACITY
    // WM_CLASS; both empty: none.
    std::string instanceName = "paneprobe-test";
    std::string className = "PaneprobeTest";
    bool overrideRedirect = false;
    bool deleteProtocol = false;
    std::int16_t x = 100;
    std::int16_t y = 100;
    std::uint16_t width = 320;
    std::uint16_t height = 200;
    std::uint16_t borderWidth = 0;
    bool map = true;
    // Wait until the window is viewable (and managed, under a window manager).
    bool waitUntilShown = true;
};

// An X client of its own for tests: creates windows and drives the window
// manager, and waits by synchronising with the server, never by sleeping.
// Its windows go when it is destroyed.
// This program's executable file name with its first letter capitalised
// ("Platform_tests"): a window class that spells the process's own name.
std::string ownNameRespelt();

class XTestClient {
  public:
    explicit XTestClient(const char* display = nullptr);
    // A client whose connection a child process opened, so the X server
    // reports that child's pid as the owner of every window made here. Once
    // connected, the child runs the program (keeping its pid), or waits when
    // none is given. It lives until ownerExit() or the end of the client.
    struct OwnedByChild {
        std::string program;
        std::vector<std::string> arguments = {"60"};
        // The program keeps its copy of the connection, as a real client
        // does; otherwise it holds none.
        bool keepsConnection = false;
    };
    explicit XTestClient(OwnedByChild);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool ok() const;
    // The process the server names as this client's owner.
    pid_t ownerPid() const { return owner_ > 0 ? owner_ : ::getpid(); }
    // Ends the owning child (the connection stays open); its pid may then be
    // taken by another process.
    void ownerExit();
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string& name);

    // XCB_WINDOW_NONE on failure (including a window that never showed up).
    xcb_window_t create(const TestWindowSpec& spec);
    void destroy(xcb_window_t window);
    void setProperty(xcb_window_t window, const std::string& property, const std::string& type,
                     std::uint8_t format, const void* data, std::uint32_t count);
    // A round trip: every request sent so far has been handled.
    void sync();

    bool hasWindowManager();
    // The window's top-level ancestor.
    xcb_window_t frameOf(xcb_window_t window);
    // The outer rectangle (border included) of a top-level window, root coordinates.
    std::optional<Rect> outerRect(xcb_window_t window);
    bool isViewable(xcb_window_t window);
    // Viewable and, under a window manager, managed and framed (override-
    // redirect windows need no manager).
    bool isShown(xcb_window_t window);
    std::optional<std::uint32_t> wmState(xcb_window_t window);
    // _NET_CLIENT_LIST_STACKING under a window manager, else the root's
    // children; bottom to top.
    std::vector<xcb_window_t> stacking();

    // Raises the window (through the window manager when one runs) and
    // waits until it is the top of the stacking order.
    bool raise(xcb_window_t window);
    // Asks the window manager to iconify the window and waits for WM_STATE Iconic.
    bool iconify(xcb_window_t window);

    // Defines a RandR monitor (root coordinates); withOutput ties it to the
    // screen's first output, which hides that output's automatic monitor.
    bool setMonitor(const std::string& name, const Rect& frame, bool primary, bool withOutput);
    void deleteMonitor(const std::string& name);
    void warpPointer(std::int16_t x, std::int16_t y);

    // Re-checks the predicate after every event that reaches this client
    // (the client watches its windows and the root's properties).
    bool waitUntil(const std::function<bool()>& predicate,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    // The next connection may be handed the same window ids: the window
    // manager must have let go of ours first, or it takes a new window for
    // an old one and puts it in the old frame.
    void letGoOfWindows();
    void sendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]);
    void setUp();

    xcb_connection_t* c_ = nullptr;
    pid_t owner_ = -1;
    bool ownerAlive_ = false;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// A process of its own that shows windows (tools/TestWindows.cpp), so they
// are not this process's windows. Its windows are tiled over the screen,
// shown and managed before the constructor returns; it ends with the object.
// With closeButton they list WM_DELETE_WINDOW (and stay when asked to close).
class ForeignWindows {
  public:
    explicit ForeignWindows(int count, const std::string& title = "Foreign window",
                            const std::string& type = {}, bool closeButton = false);
    ~ForeignWindows();
    ForeignWindows(const ForeignWindows&) = delete;
    ForeignWindows& operator=(const ForeignWindows&) = delete;

    // One helper kept for the rest of this process, showing `count` windows;
    // asking for another count replaces it, so each benchmark sees its own
    // count (and the window manager's). Null when it did not get ready.
    static ForeignWindows* held(int count, const std::string& title);

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    // Its window ids, in creation order.
    const std::vector<xcb_window_t>& windows() const { return windows_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1; // the child's stdin: closing it ends the child
    bool ready_ = false;
    std::vector<xcb_window_t> windows_;
};

} // namespace paneprobe::test
