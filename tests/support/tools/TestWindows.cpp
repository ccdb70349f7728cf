// Shows COUNT windows titled "TITLE <n>" (of the _NET_WM_WINDOW_TYPE TYPE
// when given and not empty; listing WM_DELETE_WINDOW, which they ignore,
// with "closable") as a client of its own, prints "ready" and their ids once
// all are shown, and ends when its stdin closes.
//   paneprobe-test-windows COUNT [TITLE [TYPE [closable]]]
#include "tests/support/XTestClient.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using paneprobe::test::TestWindowSpec;
    using paneprobe::test::XTestClient;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COUNT [TITLE [TYPE [closable]]]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string title = argc > 2 ? argv[2] : "Foreign window";
    const std::string type = argc > 3 ? argv[3] : "";
    const bool closable = argc > 4 && std::string(argv[4]) == "closable";
    XTestClient client;
    if (!client.ok() || count < 0) {
        return 1;
    }
    // Tiles of 120 × 90 over the screen, wrapping around when they run out.
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < count; ++i) {
        TestWindowSpec spec;
        spec.netWmName = title + " " + std::to_string(i + 1);
        spec.instanceName = "paneprobe-test-windows";
        spec.className = "PaneprobeTestWindows";
        spec.x = static_cast<std::int16_t>((i % 15) * 125 + (i / 135) * 7);
        spec.y = static_cast<std::int16_t>(((i / 15) % 9) * 115 + (i / 135) * 7);
        spec.width = 120;
        spec.height = 90;
        spec.waitUntilShown = false;
        spec.deleteProtocol = closable;
        if (!type.empty()) {
            spec.types = {type};
        }
        const xcb_window_t window = client.create(spec);
        if (window == XCB_WINDOW_NONE) {
            return 1;
        }
        windows.push_back(window);
    }
    std::size_t shown = 0;
    const bool ready = client.waitUntil(
        [&] {
            while (shown < windows.size() && client.isShown(windows[shown])) {
                ++shown;
            }
            return shown == windows.size();
        },
        std::chrono::seconds(60));
    if (!ready) {
        return 1;
    }
    std::string line = "ready";
    for (const xcb_window_t window : windows) {
        line += ' ' + std::to_string(window);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
