/*
 * Opens and runs one XCB connection. connect() interns every listed atom, plus the WM_S and
 * _NET_WM_CM_S selections for the chosen screen, in one pipelined batch; it also checks for RandR
 * 1.5 and X-Resource 1.2 and records the pid the server reports for this connection. A second
 * connection, the waker, owns an input-only window. markServer sends a client message to that
 * window over the main connection, and awaitMark polls the waker until that serial arrives, which
 * shows the server has handled every earlier request. serverTime reads a timestamp from the same
 * window's property-change events, and disconnect() resets every field so that connect() can run
 * again on the same object.
 */
#include "platform/x11/XConnection.h"

#include "platform/Logging.h"
#include "platform/x11/XClientIds.h"
#include "platform/x11/XErrors.h"
#include "platform/x11/XWindowCache.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <xcb/randr.h>
#include <xcb/res.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace paneprobe {

namespace {

// Built from the same X-macro list as XAtom, so index i holds the X name of enumerator i. Plain
// entries keep their name and NET entries gain the prefix, so NET(WM_PID) becomes "_NET_WM_PID".
constexpr const char* kAtomNames[] = {
#define PANEPROBE_ATOM_PLAIN(name) #name,
#define PANEPROBE_ATOM_NET(name) "_NET_" #name,
    PANEPROBE_X_ATOMS(PANEPROBE_ATOM_PLAIN, PANEPROBE_ATOM_NET)
#undef PANEPROBE_ATOM_PLAIN
#undef PANEPROBE_ATOM_NET
};
// Keeps the name table and the enum the same length; connect() stores reply i in atoms_.ids[i],
// which relies on that match.
static_assert(std::size(kAtomNames) == static_cast<std::size_t>(XAtom::Count));

xcb_intern_atom_cookie_t intern(xcb_connection_t* c, const char* name) {
    // only_if_exists is 0, so the server creates any name it does not know yet instead of
    // answering NONE.
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// The pid X-Resource reports for the client that owns a resource.
std::optional<std::uint32_t> clientPid(xcb_connection_t* c, std::uint32_t resource) {
    // Asks for the local-client-pid of the single client that owns this resource. The error
    // argument is null, so a failed query just gives no reply here, and no pid.
    const xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    // One spec names at most one client, so the first pid is the only one.
    return reply ? XClientIds::firstPid(*reply) : std::nullopt;
}

} // namespace

std::optional<std::uint32_t> XConnection::clientPidOf(std::uint32_t resource) {
    xcb_connection_t* c = connection();
    // X-Resource 1.2 is confirmed in connect(); without it no request is sent at all.
    if (!c || !hasClientIds_)
        return std::nullopt;
    return clientPid(c, resource);
}

std::optional<std::size_t> XConnection::clientCountOf(std::uint32_t pid) {
    // Reads every client's pid with one request and counts the matches. With the map
    // {0x400000:1234, 0x600000:1234, 0x800000:99}, pid 1234 gives 2.
    const auto pids = clientPids();
    if (!pids)
        return std::nullopt;
    return std::size_t(std::count_if(pids->begin(), pids->end(),
                                     [pid](const auto& client) { return client.second == pid; }));
}

std::optional<std::unordered_map<std::uint32_t, std::uint32_t>> XConnection::clientPids() {
    xcb_connection_t* c = connection();
    if (!c || !hasClientIds_)
        return std::nullopt;
    // Client 0 asks for every client at once.
    const xcb_res_client_id_spec_t spec{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!reply)
        return std::nullopt;
    return XClientIds::pids(*reply);
}

const char* atomName(XAtom atom) {
    return kAtomNames[static_cast<std::size_t>(atom)];
}

std::optional<XAtom> AtomTable::find(xcb_atom_t id) const {
    if (id == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // Linear search in enum order, so the first matching index wins. NONE is rejected first
    // because atoms that failed to intern keep NONE as their id.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) {
            return static_cast<XAtom>(i);
        }
    }
    return std::nullopt;
}

XConnection& XConnection::shared() {
    // A static local, so one instance lives for the whole program. Whenever it is not connected
    // (never opened, or broken), a call reconnects and builds the window cache again, since
    // connect() begins with disconnect(), which drops the cache.
    static XConnection instance;
    if (!instance.isConnected()) {
        instance.connect(nullptr);
        instance.keepWindows();
    }
    return instance;
}

XConnection::XConnection() = default;

void XConnection::keepWindows() {
    if (!connection()) {
        return;
    }
    // Needs connect() to have run, because the cache takes the WM_STATE id interned there.
    cache_ = std::make_unique<XWindowCache>(atoms_[XAtom::WM_STATE]);
    // Events for the kept windows come whether or not a read follows; on the
    // main thread's event loop they are taken as they come.
    auto* app = QCoreApplication::instance();
    // The notifier is only made on the application's thread, parented to the application object.
    // On other threads, events reach the cache only when drainEvents is called.
    if (app && QThread::currentThread() == app->thread()) {
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, app);
        // The notifier is also the context object, so this connection ends when disconnect()
        // deletes the notifier.
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { drainEvents(); });
    }
}

void XConnection::drainEvents() {
    xcb_connection_t* c = connection();
    if (!c) {
        if (notifier_) {
            notifier_->setEnabled(false); // a broken connection stays readable
        }
        return;
    }
    // Polls without blocking until the queue is empty; XReply frees each event after the cache has
    // seen it.
    while (XReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if (cache_) {
            cache_->apply(*event);
        }
    }
}

std::unique_ptr<XConnection> XConnection::open(const char* displayName) {
    // Uses new rather than make_unique because the constructor is private.
    std::unique_ptr<XConnection> connection(new XConnection());
    connection->connect(displayName);
    return connection;
}

XConnection::~XConnection() {
    disconnect();
}

xcb_connection_t* XConnection::connection() const {
    // A connection in the error state reads as null, so callers treat a broken connection the same
    // as none.
    return c_ && !xcb_connection_has_error(c_) ? c_ : nullptr;
}

void XConnection::disconnect() {
    // If the application object has already deleted the notifier, the QPointer gives null and the
    // delete does nothing.
    delete notifier_.data();
    notifier_ = nullptr;
    cache_.reset();
    closeWaker();
    // Clearing the flag lets the next connection try its own second connection again.
    wakerFailed_ = false;
    displayName_.clear();
    if (c_) {
        xcb_disconnect(c_);
    }
    c_ = nullptr;
    root_ = XCB_WINDOW_NONE;
    atoms_ = AtomTable{};
    wmSelection_ = XCB_ATOM_NONE;
    cmSelection_ = XCB_ATOM_NONE;
    hasMonitors_ = false;
    hasClientIds_ = false;
    resourceIdBase_ = 0;
    serverPid_.reset();
}

bool XConnection::sharesProcessSpace() const {
    // Compares the pid reported for our own resource-id base with getpid(). A missing serverPid_
    // (TCP, or no X-Resource) gives false.
    return connection() && serverPid_ && *serverPid_ == std::uint32_t(::getpid());
}

void XConnection::connect(const char* displayName) {
    disconnect();
    // No DISPLAY means no X server to talk to.
    if (!displayName && !std::getenv("DISPLAY")) {
        return;
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(displayName, &screen);
    // xcb_connect returns a connection object even when it fails, and that object still has to be
    // freed with xcb_disconnect.
    if (const int failure = xcb_connection_has_error(c)) {
        qCDebug(lcX11, "connecting to the X server of display \"%s\" failed: %s",
                displayName ? displayName : std::getenv("DISPLAY"),
                XErrors::connectionErrorName(failure).c_str());
        xcb_disconnect(c);
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps through the setup's screen list to the number xcb_connect chose from the display name;
    // ":0.1" gives screen 1, which is one step.
    for (int i = 0; i < screen && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    // A screen number past the end of the list leaves no root window, so the connection is dropped
    // before c_ is set.
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    c_ = c;
    // The name as opened, so that a later change of $DISPLAY cannot send the
    // second connection to another server.
    const char* environment = std::getenv("DISPLAY");
    displayName_ = displayName ? displayName : (environment ? environment : "");
    screenNumber_ = screen;
    root_ = it.data->root;
    screenWidth_ = it.data->width_in_pixels;
    screenHeight_ = it.data->height_in_pixels;
    resourceIdMask_ = setup->resource_id_mask;
    // The base identifies this connection among the server's clients; it is queried below to get
    // serverPid_.
    resourceIdBase_ = setup->resource_id_base;

    // Every atom in one batch, with the extension queries behind it.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(std::size(kAtomNames));
    for (const char* name : kAtomNames) {
        cookies.push_back(intern(c, name));
    }
    // The selection names depend on the screen: screen 0 gives WM_S0 and _NET_WM_CM_S0.
    const std::string selection = "WM_S" + std::to_string(screen);
    const auto selectionCookie = intern(c, selection.c_str());
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
    const auto compositorCookie = intern(c, compositor.c_str());
    // Sends the QueryExtension requests without waiting, so they travel with the interns. The
    // get_extension_data calls below then wait for their answers.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    std::optional<xcb_randr_query_version_cookie_t> randrVersion;
    std::optional<xcb_res_query_version_cookie_t> resVersion;
    // A version query is sent only when the extension is present; otherwise the cookie stays empty
    // and the flag stays false.
    if (randr && randr->present) {
        randrVersion = xcb_randr_query_version(c, 1, 5);
    }
    if (res && res->present) {
        resVersion = xcb_res_query_version(c, 1, 2);
    }

    // Replies are read in request order. A failed intern leaves NONE in its slot, which
    // AtomTable::find never matches.
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms_.ids[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (XReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, selectionCookie, nullptr)}) {
        wmSelection_ = reply->atom;
    }
    if (XReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, compositorCookie, nullptr)}) {
        cmSelection_ = reply->atom;
    }
    if (randrVersion) {
        XReply<xcb_randr_query_version_reply_t> reply(
            xcb_randr_query_version_reply(c, *randrVersion, nullptr));
        // A server that reports RandR 1.6 passes and one that reports 1.4 fails; X-Resource is
        // checked the same way against 1.2.
        hasMonitors_ =
            reply && (reply->major_version > 1 || (reply->major_version == 1 && reply->minor_version >= 5));
    }
    if (resVersion) {
        XReply<xcb_res_query_version_reply_t> reply(xcb_res_query_version_reply(c, *resVersion, nullptr));
        hasClientIds_ =
            reply && (reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2));
    }
    if (hasClientIds_) {
        // Asks which pid owns this connection's own resource base; sharesProcessSpace compares
        // that pid with getpid().
        serverPid_ = clientPid(c, resourceIdBase_);
    }
    // Any request above may have broken the connection, and its null replies would leave partly
    // filled state, so everything is reset.
    if (const int failure = xcb_connection_has_error(c)) {
        qCDebug(lcX11, "the X connection broke while it was set up: %s",
                XErrors::connectionErrorName(failure).c_str());
        disconnect();
        return;
    }
    // Set up with the connection rather than in the middle of its first read.
    openWaker();
}

bool XConnection::openWaker() {
    // Reuses an existing waker. A failed attempt leaves wakerFailed_ set, so later calls return
    // false until disconnect() clears it.
    if (waker_) {
        return true;
    }
    if (wakerFailed_ || !connection()) {
        return false;
    }
    // Tried once per connection: without it every read still works, only slower.
    wakerFailed_ = true;
    int screen = 0;
    xcb_connection_t* w = xcb_connect(displayName_.c_str(), &screen);
    if (const int failure = xcb_connection_has_error(w)) {
        qCDebug(lcX11, "the second X connection (to display \"%s\") failed: %s; reads go on without it",
                displayName_.c_str(), XErrors::connectionErrorName(failure).c_str());
        xcb_disconnect(w);
        return false;
    }
    // The id comes from the waker's own resource range, so the window belongs to the second
    // connection.
    const xcb_window_t window = xcb_generate_id(w);
    // An unmapped input-only window that selects no events: it receives only
    // the messages sent to it with an empty event mask.
    const auto created = xcb_create_window_checked(
        w, 0, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The window's id must name the same window on this connection's server.
    const auto seen = xcb_get_window_attributes(c_, window);
    XReply<xcb_generic_error_t> createError(xcb_request_check(w, created));
    // The attribute query goes out on the main connection before the create is checked, so the two
    // round trips overlap. If the connections reached different servers, the main one does not see
    // an input-only window there, and the waker is refused.
    XReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c_, seen, nullptr));
    if (createError || !attributes || attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY) {
        qCDebug(lcX11, "the second X connection's window 0x%x is unusable: %s; reads go on without it",
                unsigned(window),
                createError ? XErrors::describe(*createError).c_str()
                            : "the first connection does not see it as an input-only window");
        xcb_disconnect(w);
        return false;
    }
    waker_ = w;
    wakerWindow_ = window;
    wakerFailed_ = false;
    return true;
}

std::optional<std::uint32_t> XConnection::drainWaker() {
    std::optional<std::uint32_t> changedAt;
    while (XReply<xcb_generic_event_t> event{xcb_poll_for_event(waker_)}) {
        // The top bit of response_type flags an event sent with SendEvent. Masking it off lets the
        // messages from markServer match XCB_CLIENT_MESSAGE.
        const int type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            // Marks arrive in order; one from an earlier wait that gave up
            // may come late.
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            arrivedSerial_ = std::max(arrivedSerial_, message->data.data32[0]);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // Only the waker's own window counts; the latest such time in one drain is the one
            // returned.
            if (notify->window == wakerWindow_) {
                changedAt = notify->time;
            }
        }
    }
    return changedAt;
}

std::uint32_t XConnection::serverTime() {
    if (!openWaker()) {
        return XCB_CURRENT_TIME;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(waker_, wakerWindow_, XCB_CW_EVENT_MASK, &mask);
    // Appending nothing changes nothing, but is reported with its time.
    xcb_change_property(waker_, XCB_PROP_MODE_APPEND, wakerWindow_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(waker_);
    // One second in total: poll gets only the time still left, so repeated wakeups without the
    // event cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pollfd fd{xcb_get_file_descriptor(waker_), POLLIN, 0};
    for (;;) {
        if (const auto time = drainWaker()) {
            return *time;
        }
        if (xcb_connection_has_error(waker_)) {
            return XCB_CURRENT_TIME;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            qCDebug(lcX11, "no server time within a second; the request goes without one");
            return XCB_CURRENT_TIME;
        }
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        // On EINTR or a poll timeout the loop drains again and recomputes the time left; a timeout
        // then ends at the deadline check.
        if (ready < 0 && errno != EINTR) {
            return XCB_CURRENT_TIME;
        }
    }
}

void XConnection::closeWaker() {
    if (waker_) {
        xcb_disconnect(waker_); // the server destroys its window
    }
    waker_ = nullptr;
    wakerWindow_ = XCB_WINDOW_NONE;
}

std::uint32_t XConnection::markServer() {
    if (!openWaker()) {
        return 0;
    }
    // The server handles one client's requests in order, so the message
    // arrives once everything sent before it has been answered.
    const std::uint32_t serial = ++wakeSerial_;
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = wakerWindow_;
    mark.type = XCB_ATOM_NONE;
    mark.data.data32[0] = serial;
    // With an empty event mask, the server delivers the message to the client that created the
    // window, which is the waker. It is queued behind every earlier request of this connection.
    xcb_send_event(c_, 0, wakerWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
    // Flushed so the mark reaches the server before anyone waits for it.
    xcb_flush(c_);
    return serial;
}

bool XConnection::awaitMark(std::uint32_t mark) {
    // A mark of 0 comes from a failed markServer, and without a waker no mark can ever arrive.
    if (mark == 0 || !waker_) {
        return false;
    }
    pollfd fd{xcb_get_file_descriptor(waker_), POLLIN, 0};
    for (;;) {
        drainWaker();
        // Using >= also accepts a later mark, so a caller waiting for an older serial returns once
        // any newer one has come.
        if (arrivedSerial_ >= mark) {
            return true;
        }
        // If either connection is broken the mark cannot come. The waker is closed and marked
        // failed, so openWaker does not retry on this connection.
        if (xcb_connection_has_error(waker_) || !connection()) {
            closeWaker();
            wakerFailed_ = true;
            return false;
        }
        // The one-second limit restarts after every readable wakeup that did not bring the mark.
        const int ready = poll(&fd, 1, 1000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false; // a slow server: read the replies as they come
        }
    }
}

bool XConnection::awaitServer() {
    return awaitMark(markServer());
}

XConnection& XConnection::forThisThread() {
    auto* app = QCoreApplication::instance();
    // The main thread gets the shared connection. Any other thread gets its own, because one XCB
    // connection must not be waited on by several threads.
    if (app && QThread::currentThread() == app->thread()) {
        return shared();
    }
    // One per thread, freed when the thread exits and reopened when it breaks. It comes from
    // open(), which does not call keepWindows, so it has no window cache.
    thread_local std::unique_ptr<XConnection> own;
    if (!own || !own->isConnected()) {
        own = open();
    }
    return *own;
}

} // namespace paneprobe
