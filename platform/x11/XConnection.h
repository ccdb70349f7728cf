#pragma once

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace paneprobe {

class XWindowCache;

// XCB replies are malloc'd; XReply owns one.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XReply = std::unique_ptr<T, FreeDeleter>;

// The atoms we use, interned together when a connection opens. The text of
// each is the X name (a leading underscore is left out of the enumerator).
// clang-format off
#define PANEPROBE_X_ATOMS(PLAIN, NET) \
    PLAIN(UTF8_STRING) \
    PLAIN(COMPOUND_TEXT) \
    PLAIN(WM_STATE) \
    PLAIN(WM_PROTOCOLS) \
    PLAIN(WM_DELETE_WINDOW) \
    PLAIN(WM_CHANGE_STATE) \
    NET(SUPPORTED) \
    NET(SUPPORTING_WM_CHECK) \
    NET(CLIENT_LIST) \
    NET(CLIENT_LIST_STACKING) \
    NET(ACTIVE_WINDOW) \
    NET(CLOSE_WINDOW) \
    NET(WM_NAME) \
    NET(WM_PID) \
    NET(WM_ICON) \
    NET(WM_WINDOW_OPACITY) \
    NET(FRAME_EXTENTS) \
    NET(WM_WINDOW_TYPE) \
    NET(WM_WINDOW_TYPE_NORMAL) \
    NET(WM_WINDOW_TYPE_DIALOG) \
    NET(WM_WINDOW_TYPE_UTILITY) \
    NET(WM_WINDOW_TYPE_TOOLBAR) \
    NET(WM_WINDOW_TYPE_SPLASH) \
    NET(WM_WINDOW_TYPE_MENU) \
    NET(WM_WINDOW_TYPE_DROPDOWN_MENU) \
    NET(WM_WINDOW_TYPE_POPUP_MENU) \
    NET(WM_WINDOW_TYPE_TOOLTIP) \
    NET(WM_WINDOW_TYPE_NOTIFICATION) \
    NET(WM_WINDOW_TYPE_COMBO) \
    NET(WM_WINDOW_TYPE_DND) \
    NET(WM_WINDOW_TYPE_DOCK) \
    NET(WM_WINDOW_TYPE_DESKTOP) \
    NET(WM_STATE) \
    NET(WM_STATE_HIDDEN) \
    NET(WM_STATE_ABOVE) \
    NET(WM_STATE_BELOW) \
    NET(WM_STATE_SKIP_TASKBAR) \
    NET(WM_STATE_SKIP_PAGER)
// clang-format on

enum class XAtom : std::uint8_t {
#define PANEPROBE_ATOM_PLAIN(name) name,
#define PANEPROBE_ATOM_NET(name) NET_##name,
    PANEPROBE_X_ATOMS(PANEPROBE_ATOM_PLAIN, PANEPROBE_ATOM_NET)
#undef PANEPROBE_ATOM_PLAIN
#undef PANEPROBE_ATOM_NET
        Count
};

// The X name of an atom of the list.
const char* atomName(XAtom atom);

// Atom ids of one connection. Parsers take this table, so tests can hand
// them made-up ids without a server.
struct AtomTable {
    std::array<xcb_atom_t, static_cast<std::size_t>(XAtom::Count)> ids{};

    xcb_atom_t operator[](XAtom atom) const { return ids[static_cast<std::size_t>(atom)]; }
    xcb_atom_t& operator[](XAtom atom) { return ids[static_cast<std::size_t>(atom)]; }
    // Which atom of the list an id is; absent for others and for 0.
    std::optional<XAtom> find(xcb_atom_t id) const;
};

// One XCB connection with its interned atoms and extension facts. A
// connection that could not be opened (no DISPLAY, no server) stays usable:
// connection() is null and every query built on it answers empty.
class XConnection {
  public:
    // The main thread's connection, opened on first use to $DISPLAY; when it
    // is missing or has broken, the next call tries again.
    static XConnection& shared();
    // A separate connection, e.g. for a background thread (an XCB connection
    // must not be shared by threads that each wait for replies).
    static std::unique_ptr<XConnection> open(const char* displayName = nullptr);
    // shared() on the main thread, else a connection owned by the calling
    // thread and kept for its lifetime.
    static XConnection& forThisThread();

    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection();

    // Null when there is no usable connection.
    xcb_connection_t* connection() const;
    bool isConnected() const { return connection() != nullptr; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    std::uint16_t screenWidth() const { return screenWidth_; }
    std::uint16_t screenHeight() const { return screenHeight_; }
    const AtomTable& atoms() const { return atoms_; }
    xcb_atom_t atom(XAtom atom) const { return atoms_[atom]; }
    // WM_S<screen>: owned by the running window manager.
    xcb_atom_t windowManagerSelection() const { return wmSelection_; }
    // _NET_WM_CM_S<screen>: owned by the running compositor.
    xcb_atom_t compositorSelection() const { return cmSelection_; }
    // RandR 1.5 (monitors) and X-Resource 1.2 (client pids) are available.
    bool hasMonitors() const { return hasMonitors_; }
    bool hasClientIds() const { return hasClientIds_; }
    // The bits of an XID that number resources within one client.
    std::uint32_t resourceIdMask() const { return resourceIdMask_; }
    // The fixed bits of the XIDs of this connection's resources.
    std::uint32_t resourceIdBase() const { return resourceIdBase_; }
    // The pid the server reports for this connection (X-Resource), read
    // once when it opens; absent when it reports none (a connection over
    // TCP, a server without X-Resource).
    std::optional<std::uint32_t> serverPid() const { return serverPid_; }
    // The server reports this connection under this process's own pid, so
    // the pids it reports name processes of our pid space on our host.
    // Otherwise (another pid namespace, another computer, TCP) no pid from
    // the server is ours to read.
    bool sharesProcessSpace() const;
    // Whether a pid from this connection's server may be looked up in /proc
    // here: without a connection there is none to doubt.
    bool pidsAreOurs() const { return !connection() || sharesProcessSpace(); }
    // The pid the server reports for the client that owns a resource (a
    // window), read now; absent when it knows none (a TCP client).
    std::optional<std::uint32_t> clientPidOf(std::uint32_t resource);
    // How many of the server's clients it reports under `pid`, read now;
    // absent without X-Resource.
    std::optional<std::size_t> clientCountOf(std::uint32_t pid);
    // The pid of every client the server reports one for, by the client's
    // resource-id base, read now; absent without X-Resource.
    std::optional<std::unordered_map<std::uint32_t, std::uint32_t>> clientPids();

    // Blocks until the server has handled every request sent so far, so that
    // a batch of replies is then read in bulk. Waiting on the replies instead
    // wakes this thread for each one as the server writes it, which costs
    // several times the server's own work. A message to a window of a second
    // connection marks the end; false (nothing waited) when that is not
    // available or the mark did not come within a second.
    bool awaitServer();
    // The same in two steps, so that more requests can follow the mark
    // before waiting for it: markServer() sends a mark after everything sent
    // so far, awaitMark() waits until that mark (or a later one) arrives.
    // A mark of 0 means none could be sent; waiting for it returns at once.
    std::uint32_t markServer();
    bool awaitMark(std::uint32_t mark);
    // The server's time now: the time of a property change on the second
    // connection's window (within a second), else XCB_CURRENT_TIME. Window
    // managers weigh a request that carries it against the user's latest
    // input; XCB_CURRENT_TIME they may take for a stale request.
    std::uint32_t serverTime();

    // What window-list reads keep between reads (the shared connection
    // only); null when this connection keeps nothing.
    XWindowCache* windowCache() const { return cache_.get(); }
    // Hands the events that have arrived to the window cache. The shared
    // connection does this on the main thread's event loop as they come, so
    // they never pile up while no read happens.
    void drainEvents();

  private:
    XConnection();
    void keepWindows();
    void connect(const char* displayName);
    void disconnect();
    bool openWaker();
    void closeWaker();
    // Reads what has come on the second connection: the marks, and the time
    // of the latest property change on its window, if one came.
    std::optional<std::uint32_t> drainWaker();

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    int screenNumber_ = 0;
    std::uint16_t screenWidth_ = 0;
    std::uint16_t screenHeight_ = 0;
    AtomTable atoms_;
    xcb_atom_t wmSelection_ = XCB_ATOM_NONE;
    xcb_atom_t cmSelection_ = XCB_ATOM_NONE;
    bool hasMonitors_ = false;
    bool hasClientIds_ = false;
    std::uint32_t resourceIdMask_ = 0;
    std::uint32_t resourceIdBase_ = 0;
    std::optional<std::uint32_t> serverPid_;
    // For awaitServer: the display this connection opened, and a second
    // connection that owns the window the end mark is sent to.
    std::string displayName_;
    xcb_connection_t* waker_ = nullptr;
    xcb_window_t wakerWindow_ = XCB_WINDOW_NONE;
    bool wakerFailed_ = false;
    std::uint32_t wakeSerial_ = 0;
    // The latest mark that has arrived.
    std::uint32_t arrivedSerial_ = 0;
    std::unique_ptr<XWindowCache> cache_;
    // Gone with the application object, which owns it.
    QPointer<QSocketNotifier> notifier_;
};

} // namespace paneprobe
