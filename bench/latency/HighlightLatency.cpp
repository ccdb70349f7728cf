// Pointer-to-highlight latency as a user feels it: with an inspection running
// over 200 windows of another process, warps the real pointer onto another
// window and times until the highlight window's ConfigureNotify puts it over
// that point. Prints the median and the worst of the moves.
//   highlight_latency [--moves N]
#include "app/detail/OverlayPanel.h"
#include "app/inspection/InspectionSession.h"
#include "tests/support/XTestClient.h"

#include <QApplication>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace paneprobe;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWindows = 200;

// The next event of the connection, or null after the timeout.
xcb_generic_event_t* nextEvent(xcb_connection_t* c, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            return event;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

// Where a window's middle lies in root coordinates.
std::optional<std::pair<std::int16_t, std::int16_t>> middleOf(xcb_connection_t* c, xcb_window_t root,
                                                              xcb_window_t window) {
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    XReply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !position) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::int16_t>(position->dst_x + geometry->width / 2),
                     static_cast<std::int16_t>(position->dst_y + geometry->height / 2)};
}

// Warps the pointer to each target in turn and waits for the highlight to
// arrive over it; the latencies in milliseconds, or empty on a failure.
std::vector<double> measure(xcb_window_t highlight, const std::vector<xcb_window_t>& targets) {
    test::XTestClient client;
    xcb_connection_t* c = client.connection();
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, highlight, XCB_CW_EVENT_MASK, &mask);
    std::vector<std::pair<std::int16_t, std::int16_t>> points;
    for (xcb_window_t target : targets) {
        const auto middle = middleOf(c, client.root(), target);
        if (!middle) {
            return {};
        }
        points.push_back(*middle);
    }
    client.sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        std::free(event);
    }
    std::vector<double> latencies;
    for (const auto& [x, y] : points) {
        const auto start = Clock::now();
        xcb_warp_pointer(c, XCB_WINDOW_NONE, client.root(), 0, 0, 0, 0, x, y);
        xcb_flush(c);
        bool arrived = false;
        while (!arrived) {
            xcb_generic_event_t* event = nextEvent(c, std::chrono::seconds(2));
            if (!event) {
                std::fprintf(stderr, "the highlight did not come to (%d, %d)\n", x, y);
                return {};
            }
            if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
                const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                arrived = configure->window == highlight && x >= configure->x && y >= configure->y &&
                          x < configure->x + configure->width && y < configure->y + configure->height;
            }
            std::free(event);
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return latencies;
}

} // namespace

int main(int argc, char** argv) {
    int moves = 50;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--moves") == 0) {
            moves = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    test::ForeignWindows windows(kWindows, "Latency window");
    if (!windows.ready()) {
        std::fprintf(stderr, "the window helper did not show its windows\n");
        return 1;
    }
    // Alternating between two far apart groups of windows that nothing
    // overlaps, so that the old highlight never covers the new point.
    std::vector<xcb_window_t> targets;
    for (int k = 0; k < moves; ++k) {
        const int tile = k % 2 == 0 ? 66 + (k / 2) % 4 : 130 - (k / 2) % 4;
        targets.push_back(windows.windows()[static_cast<std::size_t>(tile)]);
    }

    auto session = InspectionSession::create(AppSettings{}, [](std::optional<InspectionResult>) {});
    session->start();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((!session->highlight() || !session->highlight()->isVisible()) && Clock::now() < deadline) {
        // The pointer must be over a window for the first highlight.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!session->highlight()) {
        std::fprintf(stderr, "the inspection did not start\n");
        return 1;
    }
    const auto highlight = static_cast<xcb_window_t>(session->highlight()->winId());

    std::vector<double> latencies;
    std::thread measurer([&] {
        latencies = measure(highlight, targets);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    });
    QApplication::exec();
    measurer.join();
    session->cancel();
    if (latencies.size() != targets.size()) {
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("pointer to highlight over %d windows, %zu moves: median %.2f ms, worst %.2f ms\n", kWindows,
                latencies.size(), latencies[latencies.size() / 2], latencies.back());
    return 0;
}
