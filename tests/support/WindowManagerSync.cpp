#include "WindowManagerSync.h"
#include "XTestClient.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/XProperties.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace paneprobe::test {
namespace {

// How long a window manager may take to answer; one that takes longer is
// left to catch up on its own.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};

// A connection of its own that lives as long as the test process, so that
// settling never frees resource IDs for another client to take.
struct SyncConnection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t supportingCheck = XCB_ATOM_NONE;
    xcb_atom_t requestExtents = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
};

SyncConnection open() {
    const ScreenConnection screen = connectToScreen();
    if (!screen.connection)
        return {};
    xcb_connection_t* c = screen.connection;
    return {c, screen.root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"),
            internAtom(c, "_NET_REQUEST_FRAME_EXTENTS"), internAtom(c, "_NET_FRAME_EXTENTS")};
}

void roundTrip(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A window manager that has gone leaves the root naming a check window that
// is gone too.
bool hasWindowManager(const SyncConnection& sync) {
    return XProperties::supportingWmWindow(sync.c, sync.supportingCheck,
                                           XProperties::request(sync.c, sync.root, sync.supportingCheck, 1))
        .has_value();
}

// A window manager answers _NET_REQUEST_FRAME_EXTENTS by setting the
// window's _NET_FRAME_EXTENTS. It reads its events in order, so by then it
// has handled every event the server sent it before the request.
void askWindowManager(const SyncConnection& sync) {
    xcb_connection_t* c = sync.c;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, sync.root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = sync.requestExtents;
    xcb_send_event(c, 0, sync.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kAnswerTimeout;
    bool answered = false;
    while (!answered && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                answered |= property->window == window && property->atom == sync.frameExtents;
            }
            std::free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (answered || left.count() <= 0)
            break;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

// Whether the process is halted by a signal, or gone.
bool haltedOrGone(pid_t pid) {
    const std::optional<char> state = ProcFs::state(pid);
    return !state || *state == 'T' || *state == 'Z' || *state == 'X';
}

} // namespace

void signalOnceSettled(pid_t pid, int signal) {
    if (pid <= 0)
        return;
    if (::kill(pid, SIGSTOP) == 0) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + kAnswerTimeout;
        while (!haltedOrGone(pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        settleWindowManager();
    }
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
}

void settleWindowManager() {
    static std::mutex mutex;
    static SyncConnection sync = open();
    std::lock_guard lock(mutex);
    if (!sync.c || xcb_connection_has_error(sync.c))
        return;
    // The server ends a client whose socket has closed when its loop next
    // reads from it. That socket was closed before our request was sent;
    // the second request is read in a later turn of the loop than the first,
    // after every client ready in the first.
    roundTrip(sync.c);
    roundTrip(sync.c);
    if (hasWindowManager(sync))
        askWindowManager(sync);
}

} // namespace paneprobe::test
