// Pipelined requests of the window-list reader: batches of requests whose
// replies are read while the server works on the next batch.
#pragma once

#include "platform/x11/XConnection.h"
#include "platform/x11/XWindowCache.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace paneprobe::XWindowReader {

// Windows whose requests are sent before their replies are read. A round of
// a few hundred windows' replies would overflow the socket buffer, and the
// client would then spend its time on partial sends and wake-ups; much
// smaller batches cost a wake-up each (256 measured best from 50 to 1,000).
constexpr std::size_t kBatchWindows = 256;

using PropertyCookie = xcb_get_property_cookie_t;
using Geometry = WindowGeometry;
using CacheEntry = XWindowCache::Entry;

std::optional<Geometry> takeGeometry(xcb_connection_t* c, xcb_get_geometry_cookie_t cookie);
std::optional<std::vector<xcb_window_t>> treeChildren(xcb_connection_t* c, xcb_query_tree_cookie_t cookie);
std::optional<xcb_window_t> treeParent(xcb_connection_t* c, xcb_query_tree_cookie_t cookie);

// Selects the events that keep a window's entry true before anything about
// it is asked, so that every later change is seen.
void watch(xcb_connection_t* c, xcb_window_t window, CacheEntry* known);

// Runs send(i) for each of count items in batches and takes their replies
// with take(i). While the replies of one batch are read, the server already
// works on the next: each batch is followed by a mark, and its replies are
// read in bulk once its mark has come. send(i) tells whether it sent
// anything: a batch that asked nothing waits for nothing.
template <class Send, class Take>
void inBatches(XConnection& connection, std::size_t count, Send send, Take take) {
    auto sendBatch = [&](std::size_t begin) {
        const std::size_t end = std::min(count, begin + kBatchWindows);
        bool sent = false;
        for (std::size_t i = begin; i < end; ++i) {
            sent = send(i) || sent;
        }
        return sent ? connection.markServer() : 0;
    };
    std::uint32_t mark = count > 0 ? sendBatch(0) : 0;
    for (std::size_t begin = 0; begin < count; begin += kBatchWindows) {
        const std::size_t next = begin + kBatchWindows;
        const std::uint32_t nextMark = next < count ? sendBatch(next) : 0;
        // Replies in the order asked: XCB finds a reply by walking its list
        // of arrived replies from the oldest.
        connection.awaitMark(mark);
        for (std::size_t i = begin; i < std::min(count, next); ++i) {
            take(i);
        }
        mark = nextMark;
    }
}

} // namespace paneprobe::XWindowReader
