/*
 * Provides test-side X clients on xcb. XTestClient connects either straight to a display, or
 * through a forked child that connects to the display socket and passes the descriptor back, so
 * the server records the child's pid for the connection. It creates windows with chosen
 * properties, then queries and drives them: geometry, map state and WM_STATE, stacking, raising,
 * iconifying and RandR monitors through xrandr. Each change is followed by a round trip or by
 * waitUntil polling a predicate. ForeignWindows spawns a separate helper program that shows
 * windows and reports their IDs. Every constructor calls settleWindowManager before it connects or
 * spawns.
 */
#include "tests/support/XTestClient.h"
#include "tests/support/DescriptorPassing.h"
#include "tests/support/WindowManagerSync.h"

#include <xcb/randr.h>
#include <xcb/xcb_icccm.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

extern char** environ;

namespace paneprobe::test {

namespace {

// Owns xcb replies, which xcb allocates with malloc and which are released with free; a failed
// request gives a null reply, held as an empty pointer.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

// The ICCCM IconicState value, used both to send WM_CHANGE_STATE and to read WM_STATE back.
constexpr std::uint32_t kIconicState = 3;

} // namespace

ScreenConnection connectToScreen(const char* display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the preferred screen's entry; if the roots run out (rem is 0), the screen number is
    // out of range and the connection is dropped.
    for (int i = 0; i < screen && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        xcb_disconnect(c);
        return {};
    }
    return {c, it.data->root};
}

xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    // only_if_exists is 0, so a new name gets an atom; XCB_ATOM_NONE comes back only when the
    // reply fails.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

XTestClient::XTestClient(const char* display) {
    settleWindowManager();
    const ScreenConnection screen = connectToScreen(display);
    c_ = screen.connection;
    root_ = screen.root;
    // Without a connection setUp is skipped and ok() reports false.
    if (c_) {
        setUp();
    }
}

namespace {

// The local socket of $DISPLAY (":N" or ":N.S").
std::string displaySocket() {
    const char* display = std::getenv("DISPLAY");
    // Only local displays are handled: DISPLAY=:3.0 gives /tmp/.X11-unix/X3, while a host name
    // before the colon gives an empty path.
    if (!display || display[0] != ':') {
        return {};
    }
    std::string number = display + 1;
    number = number.substr(0, number.find('.'));
    return "/tmp/.X11-unix/X" + number;
}

} // namespace

std::string ownNameRespelt() {
    std::error_code ec;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    // Capitalises a lowercase ASCII first letter, so "tests" becomes "Tests"; if the link cannot
    // be read, the name is empty.
    if (!name.empty() && name.front() >= 'a' && name.front() <= 'z')
        name.front() = char(name.front() - 'a' + 'A');
    return name;
}

XTestClient::XTestClient(OwnedByChild owner) {
    settleWindowManager();
    // The server takes a client's pid from the socket's peer when it
    // connects: the child connects and hands the socket over.
    const std::string path = displaySocket();
    int channel[2];
    // The path and its terminating zero must fit in sun_path, hence the >= test; on any failure
    // the client has no connection.
    if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path) ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return;
    }
    std::vector<char*> argv;
    // argv is built before the fork, so the child only uses memory that already exists.
    argv.push_back(owner.program.data());
    for (auto& argument : owner.arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::close(channel[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies the terminating zero too; the length check above leaves room for it.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !sendDescriptor(channel[1], fd)) {
            ::_exit(1);
        }
        // Unless keepsConnection is set, the child drops its copy once the descriptor is handed
        // over, leaving the connection in the parent alone.
        if (!owner.keepsConnection)
            ::close(fd);
        if (!owner.program.empty()) {
            // The channel closes on exec: the parent waits for that.
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Lives until killed or the parent goes.
        char byte = 0;
        while (::read(channel[1], &byte, 1) != 0) {
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // A failed fork closes the parent's end and leaves the client without a connection or an
    // owner.
    if (child < 0) {
        ::close(channel[0]);
        return;
    }
    owner_ = child;
    ownerAlive_ = true;
    // Below 0 when the child could not connect or send, or exited before sending.
    const int fd = receiveDescriptor(channel[0]);
    if (!owner.program.empty()) {
        // Until the program runs (or the child has gone), so that the owner
        // is the program from the start.
        char byte = 0;
        // Reads until end of file, which comes when the child's end closes on a successful exec
        // (close-on-exec) or on exit; EINTR is retried.
        while (::read(channel[0], &byte, 1) > 0 || errno == EINTR) {
        }
    }
    ::close(channel[0]);
    if (fd < 0) {
        return;
    }
    c_ = xcb_connect_to_fd(fd, nullptr);
    if (xcb_connection_has_error(c_)) {
        return;
    }
    // A passed descriptor carries no screen number, so the first screen's root is used.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    setUp();
}

void XTestClient::ownerExit() {
    // ownerAlive_ makes the kill and wait happen once. Clients without a child skip this step
    // through the owner_ test.
    if (owner_ > 0 && ownerAlive_) {
        ownerAlive_ = false;
        ::kill(owner_, SIGKILL);
        ::waitpid(owner_, nullptr, 0);
    }
}

void XTestClient::setUp() {
    // Stacking and state changes of the window manager wake waitUntil.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // With property and substructure events selected on the root, window manager changes to root
    // properties and to top-level windows produce events that wake waitUntil.
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    // The round trip puts the event selection in force before any window is created.
    sync();
}

XTestClient::~XTestClient() {
    if (c_) {
        // Windows are let go while the connection is still open, and the owner child is killed
        // only after disconnecting.
        letGoOfWindows();
        xcb_disconnect(c_);
    }
    ownerExit();
}

bool XTestClient::ok() const {
    return c_ && !xcb_connection_has_error(c_) && root_ != XCB_WINDOW_NONE;
}

xcb_atom_t XTestClient::atom(const std::string& name) {
    return internAtom(c_, name);
}

void XTestClient::sync() {
    // GetInputFocus's reply comes only after the server has processed every earlier request on
    // this connection.
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void XTestClient::setProperty(xcb_window_t window, const std::string& property, const std::string& type,
                              std::uint8_t format, const void* data, std::uint32_t count) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), format, count, data);
}

xcb_window_t XTestClient::create(const TestWindowSpec& spec) {
    if (!ok()) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t window = xcb_generate_id(c_);
    // The values follow the bit order of the mask: background pixel, override-redirect, then event
    // mask.
    const std::uint32_t values[] = {
        0xFF336699u,
        spec.overrideRedirect ? 1u : 0u,
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_VISIBILITY_CHANGE,
    };
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, spec.x, spec.y, spec.width, spec.height,
                      spec.borderWidth, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // A user-given position and size, so the window manager keeps them.
    xcb_size_hints_t hints{};
    // The 1 marks the position and size as user-specified rather than program-specified.
    xcb_icccm_size_hints_set_position(&hints, 1, spec.x, spec.y);
    xcb_icccm_size_hints_set_size(&hints, 1, spec.width, spec.height);
    xcb_icccm_set_wm_normal_hints(c_, window, &hints);
    if (!spec.instanceName.empty() || !spec.className.empty()) {
        // Instance then class, each ending in a zero byte: instance "a" and class "B" give the
        // four bytes a, 0, B, 0, all counted by size().
        std::string wmClass = spec.instanceName + '\0' + spec.className + '\0';
        setProperty(window, "WM_CLASS", "STRING", 8, wmClass.data(),
                    static_cast<std::uint32_t>(wmClass.size()));
    }
    if (spec.netWmName) {
        setProperty(window, "_NET_WM_NAME", "UTF8_STRING", 8, spec.netWmName->data(),
                    static_cast<std::uint32_t>(spec.netWmName->size()));
    }
    if (spec.wmName) {
        setProperty(window, "WM_NAME", "STRING", 8, spec.wmName->data(),
                    static_cast<std::uint32_t>(spec.wmName->size()));
    }
    if (spec.pid) {
        setProperty(window, "_NET_WM_PID", "CARDINAL", 32, &*spec.pid, 1);
    }
    std::optional<std::string> machine = spec.clientMachine;
    if (!machine && spec.pid) {
        // Leaving the last byte zero keeps the name terminated even if gethostname cuts it off;
        // only windows with a pid get this default.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        machine = name;
    }
    if (machine) {
        setProperty(window, "WM_CLIENT_MACHINE", "STRING", 8, machine->data(),
                    static_cast<std::uint32_t>(machine->size()));
    }
    auto atomList = [&](const std::vector<std::string>& names) {
        std::vector<xcb_atom_t> atoms;
        for (const auto& name : names) {
            // Each name is interned with its own round trip.
            atoms.push_back(atom(name));
        }
        return atoms;
    };
    if (!spec.types.empty()) {
        const auto atoms = atomList(spec.types);
        setProperty(window, "_NET_WM_WINDOW_TYPE", "ATOM", 32, atoms.data(),
                    static_cast<std::uint32_t>(atoms.size()));
    }
    if (!spec.states.empty()) {
        const auto atoms = atomList(spec.states);
        setProperty(window, "_NET_WM_STATE", "ATOM", 32, atoms.data(),
                    static_cast<std::uint32_t>(atoms.size()));
    }
    if (spec.opacity) {
        setProperty(window, "_NET_WM_WINDOW_OPACITY", "CARDINAL", 32, &*spec.opacity, 1);
    }
    if (spec.deleteProtocol) {
        const xcb_atom_t protocol = atom("WM_DELETE_WINDOW");
        setProperty(window, "WM_PROTOCOLS", "ATOM", 32, &protocol, 1);
    }
    if (spec.map) {
        xcb_map_window(c_, window);
    }
    // The round trip ensures the server has processed the map and every property before any check.
    sync();
    // A window that does not show up in time is destroyed, so callers get either a shown window or
    // XCB_WINDOW_NONE.
    if (spec.map && spec.waitUntilShown && !waitUntil([&] { return isShown(window); })) {
        destroy(window);
        return XCB_WINDOW_NONE;
    }
    return window;
}

void XTestClient::destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    sync();
}

void XTestClient::letGoOfWindows() {
    // Works only with a window manager running and only on windows in its stacking list.
    if (!ok() || !hasWindowManager()) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(c_);
    auto ours = [setup](xcb_window_t window) {
        // A window is ours when its ID with the client bits masked off equals this connection's
        // base: with base 0x1400000 and mask 0x1fffff, 0x1400003 matches.
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    };
    bool any = false;
    for (const xcb_window_t window : stacking()) {
        if (ours(window)) {
            xcb_destroy_window(c_, window);
            any = true;
        }
    }
    if (any) {
        sync();
        // Waits up to two seconds for the manager to drop all of them from its list.
        waitUntil([&] { return std::ranges::none_of(stacking(), ours); }, std::chrono::seconds(2));
    }
}

bool XTestClient::hasWindowManager() {
    // ICCCM's manager selection for screen 0; only that screen is checked.
    const std::string name = "WM_S0";
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(name)), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

xcb_window_t XTestClient::frameOf(xcb_window_t window) {
    xcb_window_t current = window;
    // Climbs at most eight parents. The window whose parent is the root is the frame, or the
    // window itself when it is not reparented. A failed query or a deeper chain gives
    // XCB_WINDOW_NONE.
    for (int i = 0; i < 8; ++i) {
        Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, current), nullptr));
        if (!reply) {
            return XCB_WINDOW_NONE;
        }
        if (reply->parent == root_) {
            return current;
        }
        current = reply->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<Rect> XTestClient::outerRect(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    // The border lies on both sides, so a 100x50 window with border 2 gives 104x54. x and y are
    // relative to the parent.
    const double border = 2.0 * reply->border_width;
    return Rect(reply->x, reply->y, reply->width + border, reply->height + border);
}

bool XTestClient::isViewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<std::uint32_t> XTestClient::wmState(xcb_window_t window) {
    const xcb_atom_t wmStateAtom = atom("WM_STATE");
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, wmStateAtom, wmStateAtom, 0, 2), nullptr));
    // Fewer than four bytes means there is no state item.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool XTestClient::isShown(xcb_window_t window) {
    if (!isViewable(window)) {
        return false;
    }
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    // Override-redirect windows, and any window when no manager runs, count as shown once they are
    // viewable; a null attribute reply gives false.
    if (!attributes || attributes->override_redirect || !hasWindowManager()) {
        return attributes != nullptr;
    }
    Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Sixteen bytes are the four 32-bit extents: left, right, top and bottom.
    const bool framed = extents && xcb_get_property_value_length(extents.get()) == 16;
    // Managed: listed by the window manager, which it does once it is done with it.
    const auto list = stacking();
    const bool listed = std::find(list.begin(), list.end(), window) != list.end();
    return framed && listed && wmState(window) == 1u;
}

std::vector<xcb_window_t> XTestClient::stacking() {
    if (hasWindowManager()) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_,
            xcb_get_property(c_, 0, root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 1 << 16),
            nullptr));
        if (!reply) {
            return {};
        }
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }
    // QueryTree lists the root's children bottom to top, as the manager's stacking list does, so
    // the last window is the top one.
    Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    if (!reply) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return {children, children + xcb_query_tree_children_length(reply.get())};
}

void XTestClient::sendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // Sent to the root with the redirect and notify masks, which is how EWMH and ICCCM messages
    // reach the window manager.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
}

bool XTestClient::raise(xcb_window_t window) {
    if (hasWindowManager()) {
        // A pager's restack (source 2, above every sibling): an activation
        // instead would pass the window manager's focus-stealing rules, which
        // may only mark the window as wanting attention.
        sendToRoot(window, atom("_NET_RESTACK_WINDOW"), {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // Done when the window is last in the stacking list. With a manager, that list holds client
    // windows, not frames.
    return waitUntil([&] {
        const auto list = stacking();
        return !list.empty() && list.back() == window;
    });
}

bool XTestClient::iconify(xcb_window_t window) {
    sendToRoot(window, atom("WM_CHANGE_STATE"), {kIconicState, 0, 0, 0, 0});
    // Done only when WM_STATE reads iconic and the window is no longer viewable.
    return waitUntil([&] { return wmState(window) == kIconicState && !isViewable(window); });
}

namespace {

// Runs a program (no shell) and answers whether it exited with status 0.
bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH and passes on this process's environment.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // Retries when interrupted; a spawn failure or a death by signal gives false.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool XTestClient::setMonitor(const std::string& name, const Rect& frame, bool primary, bool withOutput) {
    // xrandr rather than xcb_randr_set_monitor, which libxcb before 1.16
    // sends with a wrong length.
    std::string output = "none";
    if (withOutput) {
        Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
            xcb_randr_get_screen_resources_current_reply(
                c_, xcb_randr_get_screen_resources_current(c_, root_), nullptr));
        if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) < 1) {
            return false;
        }
        // Uses the first output of the screen's current resources, and passes its name to xrandr.
        const xcb_randr_output_t first = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c_, xcb_randr_get_output_info(c_, first, resources->config_timestamp), nullptr));
        if (!info) {
            return false;
        }
        output.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                      static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
    }
    const auto w = static_cast<int>(frame.size.width);
    const auto h = static_cast<int>(frame.size.height);
    // xrandr's w/mmw x h/mmh+x+y form with the millimetre sizes taken as a quarter of the pixels:
    // a 1920x1080 frame at 0,0 gives 1920/480x1080/270+0+0.
    const std::string geometry = std::to_string(w) + "/" + std::to_string(w / 4) + "x" + std::to_string(h) +
                                 "/" + std::to_string(h / 4) + "+" +
                                 std::to_string(static_cast<int>(frame.origin.x)) + "+" +
                                 std::to_string(static_cast<int>(frame.origin.y));
    // A leading * makes the monitor primary; without withOutput the output is "none".
    const bool done = run({"xrandr", "--setmonitor", (primary ? "*" : "") + name, geometry, output});
    sync();
    return done;
}

void XTestClient::deleteMonitor(const std::string& name) {
    run({"xrandr", "--delmonitor", name}); // fails quietly when there is none
    sync();
}

void XTestClient::warpPointer(std::int16_t x, std::int16_t y) {
    xcb_warp_pointer(c_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, x, y);
    sync();
}

bool XTestClient::waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (predicate()) {
            return true;
        }
        // Events that arrived with the predicate's replies are already queued
        // and would not wake poll().
        bool drained = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            std::free(event);
            drained = true;
        }
        // Also when events keep coming (a predicate may cause some itself).
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c_)) {
            // At the deadline, or on a broken connection, the predicate gets one last try.
            return predicate();
        }
        if (drained) {
            continue;
        }
        // Waits at most 100 ms at a time, so conditions that no event signals are still rechecked.
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

ForeignWindows::ForeignWindows(int count, const std::string& title, const std::string& type,
                               bool closeButton) {
    settleWindowManager();
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        return;
    }
    // If the second pipe fails, the first is closed too and the object stays not ready with no
    // child.
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const std::string program = PANEPROBE_TEST_WINDOWS;
    const std::string countText = std::to_string(count);
    std::string closable = "closable";
    // "closable" is passed only when closeButton is set; otherwise the null pointer ends argv
    // after the type.
    char* argv[] = {const_cast<char*>(program.c_str()),      const_cast<char*>(countText.c_str()),
                    const_cast<char*>(title.c_str()),        const_cast<char*>(type.c_str()),
                    closeButton ? closable.data() : nullptr, nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The helper's stdin. The destructor closes it before waiting for the helper to exit.
    input_ = toChild[1];
    if (spawned != 0) {
        pid_ = -1;
        ::close(fromChild[0]);
        return;
    }
    // "ready <id> <id> …" once every window is shown.
    std::string line;
    // Allows up to 60 seconds for one complete line, polling in one-second steps; end of file or a
    // read error stops earlier.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{fromChild[0], POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fromChild[0]);
    std::istringstream words(line);
    std::string word;
    words >> word;
    // For count 2, "ready 123 456" makes ready_ true. A missing line, or any other first word,
    // leaves no windows.
    if (word != "ready") {
        return;
    }
    unsigned long id = 0;
    while (words >> id) {
        windows_.push_back(static_cast<xcb_window_t>(id));
    }
    ready_ = static_cast<int>(windows_.size()) == count;
}

ForeignWindows* ForeignWindows::held(int count, const std::string& title) {
    static std::unique_ptr<ForeignWindows> current;
    static int currentCount = -1;
    if (currentCount != count) {
        // The old instance is destroyed, and its helper reaped or killed, before the new one is
        // built.
        current.reset();
        current = std::make_unique<ForeignWindows>(count, title);
        currentCount = count;
    }
    // A helper that is not ready stays held, so later calls with the same count also give nullptr
    // without trying again.
    return current->ready() ? current.get() : nullptr;
}

ForeignWindows::~ForeignWindows() {
    if (input_ >= 0) {
        ::close(input_);
    }
    if (pid_ <= 0) {
        return;
    }
    // Waits up to about five seconds (100 checks, 50 ms apart) for the helper to exit, then kills
    // it.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // Stops when the helper is reaped, or when waitpid fails for a reason other than EINTR.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            return;
        }
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 50);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace paneprobe::test
