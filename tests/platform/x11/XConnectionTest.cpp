// Waiting for the server to catch up with a batch of requests.
#include "platform/x11/XConnection.h"

#include <gtest/gtest.h>

#include <xcb/xcbext.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

// Fewer replies than fill the socket: the server writes them all at once
// instead of keeping some back until this client reads.
constexpr int kRequests = 100;

TEST(XConnectionTest, AwaitServerReturnsWithEveryEarlierReplyWaiting) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    // $DISPLAY implicitly and by name: the second connection must reach the same server.
    for (const char* name : {static_cast<const char*>(nullptr), display}) {
        SCOPED_TRACE(name ? name : "$DISPLAY");
        const auto connection = XConnection::open(name);
        ASSERT_TRUE(connection->isConnected());
        xcb_connection_t* c = connection->connection();
        for (int round = 0; round < 3; ++round) {
            std::vector<xcb_get_geometry_cookie_t> cookies;
            for (int i = 0; i < kRequests; ++i) {
                cookies.push_back(xcb_get_geometry(c, connection->root()));
            }
            ASSERT_TRUE(connection->awaitServer());
            // A non-blocking look finds the last reply, so all came before it.
            void* last = nullptr;
            xcb_generic_error_t* error = nullptr;
            EXPECT_EQ(xcb_poll_for_reply(c, cookies.back().sequence, &last, &error), 1);
            EXPECT_NE(last, nullptr);
            std::free(last);
            std::free(error);
            cookies.pop_back();
            for (const auto cookie : cookies) {
                XReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, cookie, nullptr));
                EXPECT_TRUE(reply);
            }
        }
    }
}

TEST(XConnectionTest, AwaitServerWithoutAServerWaitsForNothing) {
    const auto connection = XConnection::open(":4711");
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->awaitServer());
}

} // namespace
} // namespace paneprobe
