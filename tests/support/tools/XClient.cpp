// A bare X client for the owner tests, as a process of its own: it connects
// to $DISPLAY, optionally shows a window (--window, named by --name), asks
// the server to keep its windows after it ends (--keep-windows), and waits
// until it is killed. It prints "window <id>" once the window is mapped and
// then "ready <pid>".
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main(int argc, char** argv) {
    bool withWindow = false;
    bool keepWindows = false;
    std::string name = "paneprobe-xclient";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window")
            withWindow = true;
        else if (arg == "--keep-windows")
            keepWindows = true;
        else if (arg == "--name" && i + 1 < argc)
            name = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    if (withWindow) {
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
        xcb_map_window(c, window);
        sync(c);
        std::printf("window %u\n", window);
    }
    if (keepWindows) {
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        sync(c);
    }
    std::printf("ready %d\n", int(::getpid()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
