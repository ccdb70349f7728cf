// A bare X client for the owner tests, as a process of its own: it connects
// to $DISPLAY, optionally shows a window (--window, named by --name), asks
// the server to keep its windows after it ends (--keep-windows), and waits
// until it is killed. It prints "window <id>" once the window is mapped and
// then "ready <pid>".
//   --connections <n>  holds n connections in all (the window is on the first)
//   --own-pid          sets _NET_WM_PID to its pid and WM_CLIENT_MACHINE to
//                      this computer's name
//   --hand-on          connects a second time, hands that connection to a
//                      child (SCM_RIGHTS) and closes its own copy; the child
//                      shows the window on it and prints "child <pid>"
//   --hidden           also makes a top-level window it never maps, as a
//                      toolkit's group leader; prints "hidden <id>"
//   --wm-selection     owns WM_S0 as a window manager does, nothing more
//   --frame <id>       puts window <id> into a mapped frame of its own and
//                      gives it WM_STATE Normal, as a window manager that
//                      redirects nothing would; prints "frame <id>"
//   --hand-up          a child, holding the connection it inherits, makes a
//                      connection of its own, shows the window on it and
//                      hands it to this process, keeping none of it
//   --hand-down        a child, holding the connection it inherits, makes a
//                      connection of its own, shows the window on it and
//                      hands it to a child of its own ("grandchild <pid>")
//   --exit             with --hand-down: ends once the child is ready
//   --share            a child shares the connection and holds no other
//   --launch           a child makes a connection of its own
//   --undumpable       marks itself not dumpable: its descriptors are root's
//                      to read
//   --own-network      connects from a user and network namespace of its own
#include "tests/support/DescriptorPassing.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using paneprobe::test::receiveDescriptor;
using paneprobe::test::sendDescriptor;

namespace {

void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setText(xcb_connection_t* c, xcb_window_t window, const char* property, const char* type,
             const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, property), internAtom(c, type), 8,
                        std::uint32_t(text.size()), text.data());
}

xcb_window_t showWindow(xcb_connection_t* c, const std::string& name, bool ownPid) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 240, 160, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const std::string wmClass = name + '\0' + name + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(name.size()), name.data());
    if (ownPid) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        setText(c, window, "WM_CLIENT_MACHINE", "STRING", host);
        const std::uint32_t pid = std::uint32_t(::getpid());
        const xcb_atom_t netWmPid = internAtom(c, "_NET_WM_PID");
        if (netWmPid != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_map_window(c, window);
    sync(c);
    return window;
}

// A socket connected to the display's unix socket, without the X setup.
int connectRaw() {
    const char* display = std::getenv("DISPLAY");
    const char* colon = display ? std::strchr(display, ':') : nullptr;
    if (!colon)
        return -1;
    const std::string number(colon + 1, std::strcspn(colon + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// The child of --hand-on: shows the window on the connection it is given.
[[noreturn]] void handedOnChild(int channel, const std::string& name) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = receiveDescriptor(channel, 0);
    if (fd < 0)
        ::_exit(1);
    xcb_connection_t* c = xcb_connect_to_fd(fd, nullptr);
    if (xcb_connection_has_error(c))
        ::_exit(1);
    std::printf("window %u\nchild %d\n", showWindow(c, name, false), int(::getpid()));
    std::fflush(stdout);
    const char done = 1;
    (void)::write(channel, &done, 1);
    for (;;)
        ::pause();
}

// Makes a second connection and hands it to a child, keeping none of it.
bool handOn(const std::string& name) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0)
        return false;
    const int fd = connectRaw();
    if (fd < 0)
        return false;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::close(fd);
        handedOnChild(channel[1], name);
    }
    ::close(channel[1]);
    const bool sent = child > 0 && sendDescriptor(channel[0], fd);
    ::close(fd);
    char done = 0;
    return sent && ::read(channel[0], &done, 1) == 1;
}

xcb_window_t makeWindow(xcb_connection_t* c, std::int16_t x, std::int16_t y, std::uint16_t width,
                        std::uint16_t height) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    return window;
}

// Owns WM_S0 with an unmapped window of its own, as ICCCM's managers do.
bool takeWmSelection(xcb_connection_t* c) {
    const xcb_window_t owner = makeWindow(c, -10, -10, 1, 1);
    const xcb_atom_t selection = internAtom(c, "WM_S0");
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner == owner;
    std::free(reply);
    return owned;
}

xcb_window_t frameWindow(xcb_connection_t* c, xcb_window_t client) {
    const xcb_window_t frame = makeWindow(c, 300, 300, 320, 240);
    xcb_map_window(c, frame);
    xcb_reparent_window(c, client, frame, 0, 20);
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const std::uint32_t normal[] = {1, XCB_WINDOW_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, wmState, wmState, 32, 2, normal);
    xcb_map_window(c, client);
    sync(c);
    return frame;
}

// Forks a child that runs `body` and pauses; "<label> <pid>" once it is
// ready.
template <class Body> pid_t forkReady(Body body, const char* label = "child", bool dieWithParent = true) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (dieWithParent)
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        body();
        std::printf("%s %d\n", label, int(::getpid()));
        std::fflush(stdout);
        const char done = 1;
        (void)::write(ready[1], &done, 1);
        ::close(ready[1]);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool ok = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    return ok ? child : -1;
}

// A connection of this process with the window on it; its descriptor.
int ownConnectionWithWindow(const std::string& name) {
    const int fd = connectRaw();
    xcb_connection_t* c = fd < 0 ? nullptr : xcb_connect_to_fd(fd, nullptr);
    if (!c || xcb_connection_has_error(c))
        ::_exit(1);
    std::printf("window %u\n", showWindow(c, name, false));
    return fd;
}

// --hand-up: the child hands its connection to this process over `channel`.
bool handUp(const std::string& name) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0)
        return false;
    const pid_t child = forkReady([&] {
        ::close(channel[0]);
        const int fd = ownConnectionWithWindow(name);
        if (!sendDescriptor(channel[1], fd))
            ::_exit(1);
        ::close(fd);
    });
    ::close(channel[1]);
    // The received descriptor stays open here.
    return child >= 0 && receiveDescriptor(channel[0], 0) >= 0;
}

// --hand-down: the child hands its connection to a grandchild.
bool handDown(const std::string& name, bool exitAfter) {
    const pid_t child = forkReady(
        [&] {
            const int fd = ownConnectionWithWindow(name);
            if (forkReady([] {}, "grandchild") < 0)
                ::_exit(1);
            ::close(fd);
        },
        "child", !exitAfter);
    return child > 0;
}

} // namespace

int main(int argc, char** argv) {
    bool withWindow = false;
    bool keepWindows = false;
    bool ownPid = false;
    bool handedOn = false;
    bool hidden = false;
    bool wmSelection = false;
    xcb_window_t framed = XCB_WINDOW_NONE;
    bool handedUp = false;
    bool handedDown = false;
    bool exitAfter = false;
    bool share = false;
    bool launch = false;
    bool undumpable = false;
    bool ownNetwork = false;
    int connections = 1;
    std::string name = "paneprobe-xclient";
    // The options that only switch something on.
    const std::pair<const char*, bool*> switches[] = {
        {"--window", &withWindow},      {"--keep-windows", &keepWindows},
        {"--own-pid", &ownPid},         {"--hand-on", &handedOn},
        {"--hidden", &hidden},          {"--wm-selection", &wmSelection},
        {"--hand-up", &handedUp},       {"--hand-down", &handedDown},
        {"--exit", &exitAfter},         {"--share", &share},
        {"--launch", &launch},          {"--undumpable", &undumpable},
        {"--own-network", &ownNetwork},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto* flag = std::find_if(std::begin(switches), std::end(switches),
                                        [&](const auto& entry) { return arg == entry.first; });
        if (flag != std::end(switches))
            *flag->second = true;
        else if (arg == "--name" && i + 1 < argc)
            name = argv[++i];
        else if (arg == "--connections" && i + 1 < argc)
            connections = std::atoi(argv[++i]);
        else if (arg == "--frame" && i + 1 < argc)
            framed = xcb_window_t(std::strtoul(argv[++i], nullptr, 0));
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    if (ownNetwork && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "unshare: %s\n", std::strerror(errno));
        return 3;
    }
    if (undumpable)
        ::prctl(PR_SET_DUMPABLE, 0);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    std::vector<xcb_connection_t*> more;
    for (int i = 1; i < connections; ++i) {
        more.push_back(xcb_connect(nullptr, nullptr));
        sync(more.back());
    }
    if (handedOn && !handOn(name)) {
        std::fprintf(stderr, "cannot hand a connection on\n");
        return 1;
    }
    if ((handedUp && !handUp(name)) || (handedDown && !handDown(name, exitAfter))) {
        std::fprintf(stderr, "cannot hand a connection up or down\n");
        return 1;
    }
    if (withWindow) {
        std::printf("window %u\n", showWindow(c, name, ownPid));
    }
    if (hidden) {
        const xcb_window_t leader = makeWindow(c, 0, 0, 1, 1);
        sync(c);
        std::printf("hidden %u\n", leader);
    }
    if (wmSelection && !takeWmSelection(c)) {
        std::fprintf(stderr, "cannot own WM_S0\n");
        return 1;
    }
    if (framed != XCB_WINDOW_NONE) {
        std::printf("frame %u\n", frameWindow(c, framed));
    }
    if (share && forkReady([] {}) < 0)
        return 1;
    if (launch && forkReady([] {
                      xcb_connection_t* own = xcb_connect(nullptr, nullptr);
                      if (xcb_connection_has_error(own))
                          ::_exit(1);
                      sync(own);
                  }) < 0)
        return 1;
    if (keepWindows) {
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        sync(c);
    }
    std::printf("ready %d\n", int(::getpid()));
    std::fflush(stdout);
    if (exitAfter)
        return 0;
    for (;;)
        ::pause();
}
