#include "FixtureProcess.h"
#include "WindowManagerSync.h"
#include "XTestClient.h"
#include "platform/x11/XConnection.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace paneprobe::test {
namespace {

// Client windows may sit below frames (and a compositor's or decorator's
// windows); three levels cover every common window manager.
constexpr int kTreeDepth = 3;

// How long a burst of window-manager events may take before the next scan.
constexpr std::chrono::milliseconds kBurstSettle{10};

} // namespace

std::string FixtureProcess::bundlePath() {
    return PANEPROBE_FIXTURE_APP;
}

std::string FixtureProcess::executablePath() {
    return bundlePath() + "/Contents/MacOS/PaneprobeFixture";
}

FixtureProcess::FixtureProcess(std::vector<std::string> arguments) {
    settleWindowManager();
    const std::string executable = executablePath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The child starts with default handling of the signals we use to stop it,
    // whatever the test process did with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        m_launchError = executable + ": " + std::strerror(error);
        return;
    }
    m_pid = pid;
    m_reaper = std::thread([this] { reap(); });
}

FixtureProcess::~FixtureProcess() {
    if (started())
        stop();
    if (m_reaper.joinable())
        m_reaper.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void FixtureProcess::reap() {
    // Wait without reaping first, then reap under the lock: the pid cannot be
    // reused by another process while sendSignal might still signal it.
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (result < 0 && errno == EINTR);

    std::lock_guard lock(m_mutex);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    m_exited = true;
    // ECHILD: someone else reaped it (SIGCHLD ignored); it is gone all the same.
    if (reaped == m_pid)
        m_waitStatus = status;
    m_exitedCondition.notify_all();
}

bool FixtureProcess::isRunning() const {
    std::lock_guard lock(m_mutex);
    return started() && !m_exited;
}

bool FixtureProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (!started())
        return true;
    std::unique_lock lock(m_mutex);
    return m_exitedCondition.wait_for(lock, timeout, [this] { return m_exited; });
}

std::optional<int> FixtureProcess::waitStatus() const {
    std::lock_guard lock(m_mutex);
    return m_waitStatus;
}

void FixtureProcess::sendSignal(int signalNumber) {
    // Holding the lock keeps the reaper from freeing the pid for reuse meanwhile.
    std::lock_guard lock(m_mutex);
    if (started() && !m_exited)
        ::kill(m_pid, signalNumber);
}

void FixtureProcess::stop(std::chrono::milliseconds grace) {
    if (!started())
        return;
    {
        // Holding the lock keeps the reaper from freeing the pid for reuse meanwhile.
        std::lock_guard lock(m_mutex);
        if (!m_exited)
            signalOnceSettled(m_pid, SIGTERM);
    }
    if (!waitForExit(grace)) {
        sendSignal(SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
    settleWindowManager();
}

xcb_connection_t* FixtureProcess::connection() {
    if (m_connection)
        return m_connection;
    const ScreenConnection screen = connectToScreen();
    xcb_connection_t* connection = screen.connection;
    if (!connection)
        return nullptr;
    m_root = screen.root;
    m_pidAtom = internAtom(connection, "_NET_WM_PID");
    if (m_pidAtom == XCB_ATOM_NONE) {
        xcb_disconnect(connection);
        return nullptr;
    }

    // Map events of top-level windows and frames, and the window manager's
    // client-list updates, wake waitForWindows.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    m_connection = connection;
    return m_connection;
}

std::vector<std::uint32_t> FixtureProcess::windows() {
    std::vector<std::uint32_t> found;
    xcb_connection_t* c = connection();
    if (!c || !started())
        return found;

    struct Probe {
        xcb_window_t window;
        xcb_query_tree_cookie_t tree;
        xcb_get_property_cookie_t pid;
        xcb_get_window_attributes_cookie_t attributes;
    };

    std::vector<xcb_window_t> level{m_root};
    for (int depth = 0; depth <= kTreeDepth && !level.empty(); ++depth) {
        // All requests of one level first, then their replies: one round trip per level.
        std::vector<Probe> probes;
        probes.reserve(level.size());
        for (const xcb_window_t window : level) {
            probes.push_back({window, xcb_query_tree(c, window),
                              xcb_get_property(c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                              xcb_get_window_attributes(c, window)});
        }
        std::vector<xcb_window_t> next;
        for (const Probe& probe : probes) {
            // A window that vanished meanwhile has no replies; it is skipped.
            const XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, probe.tree, nullptr));
            const XReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, probe.pid, nullptr));
            const XReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, probe.attributes, nullptr));
            const bool ownsIt = pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4 &&
                                *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())) ==
                                    static_cast<std::uint32_t>(m_pid);
            if (ownsIt && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                probe.window != m_root) {
                found.push_back(probe.window);
                continue;
            }
            if (tree && depth < kTreeDepth) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
            }
        }
        level = std::move(next);
    }
    return found;
}

std::vector<std::uint32_t> FixtureProcess::waitForWindows(std::size_t count,
                                                          std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    for (;;) {
        std::vector<std::uint32_t> found = windows();
        const auto now = Clock::now();
        if (found.size() >= count || now >= deadline || !isRunning())
            return found;

        // Sleep until the server reports a change (a client mapped inside an
        // existing frame sends no event to the root, so wake up now and then
        // too). A window manager answers every map with a burst of events;
        // scanning once per burst, not once per event, leaves the server to it.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            std::free(event);
            changed = true;
        }
        if (!changed) {
            pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(std::min<std::int64_t>(remaining.count() + 1, 50)));
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(remaining, kBurstSettle));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        if (xcb_connection_has_error(c))
            return found;
    }
}

} // namespace paneprobe::test
