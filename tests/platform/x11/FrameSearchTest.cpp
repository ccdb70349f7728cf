// The search of the window manager's frames for their clients, which a read
// falls back on when the root's client list names none of them.
#include "platform/x11/XWindowReader.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

using test::TestWindowSpec;

// Where each listed window sits, front to back.
std::vector<std::string> placements(const WindowSnapshot& snapshot) {
    std::vector<std::string> out;
    for (const RawWindow& raw : snapshot.windows) {
        const Rect& r = raw.clientRect;
        out.push_back(std::to_string(raw.client) + " in " + std::to_string(raw.frame) +
                      (raw.managed ? " managed" : "") + (raw.viewable ? " viewable" : "") +
                      (raw.overrideRedirect ? " override-redirect" : "") + " at " +
                      std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " +
                      std::to_string(r.size.width) + "x" + std::to_string(r.size.height));
    }
    return out;
}

// Read through connections of their own, which keep nothing between reads:
// without the list, every frame is searched.
TEST(FrameSearchTest, WithoutAClientListTheFramesYieldTheSameWindows) {
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.hasWindowManager()) << "these tests expect openbox";
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 3; ++i) {
        TestWindowSpec spec;
        spec.netWmName = "Framed " + std::to_string(i);
        spec.x = static_cast<std::int16_t>(100 + 60 * i);
        windows.push_back(client.create(spec));
        ASSERT_NE(windows.back(), XCB_WINDOW_NONE);
    }

    const auto listed = placements(XWindowReader::read(*XConnection::open(), {}));
    for (const xcb_window_t window : windows) {
        const std::string id = std::to_string(window) + " in ";
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const std::string& line) {
            return line.starts_with(id);
        })) << window;
    }

    client.setProperty(client.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", 32, nullptr, 0);
    client.sync();
    EXPECT_EQ(placements(XWindowReader::read(*XConnection::open(), {})), listed);
}

} // namespace
} // namespace paneprobe
