/*
 * Walks the ids in an X-Resource QueryClientIds reply with one shared visitor, eachPid. It skips
 * values that lack the local-client-pid mask or hold no 32-bit word. pids collects each client's
 * pid into a map, and firstPid stops at the first one it finds.
 */
#include "platform/x11/XClientIds.h"

namespace paneprobe::XClientIds {

namespace {

// Calls `take(client, pid)` for each value that carries a local pid, until
// it returns false.
template <class Take> void eachPid(const xcb_res_query_client_ids_reply_t& reply, Take take) {
    for (auto it = xcb_res_query_client_ids_ids_iterator(&reply); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1 &&
            !take(it.data->spec.client, xcb_res_client_id_value_value(it.data)[0]))
            return;
    }
}

} // namespace

std::unordered_map<std::uint32_t, std::uint32_t> pids(const xcb_res_query_client_ids_reply_t& reply) {
    std::unordered_map<std::uint32_t, std::uint32_t> result;
    eachPid(reply, [&](std::uint32_t client, std::uint32_t pid) {
        // When a client is reported more than once, it keeps the pid of its last value, because
        // each assignment overwrites the one before it.
        result[client] = pid;
        return true;
    });
    return result;
}

std::optional<std::uint32_t> firstPid(const xcb_res_query_client_ids_reply_t& reply) {
    std::optional<std::uint32_t> result;
    eachPid(reply, [&](std::uint32_t, std::uint32_t pid) {
        result = pid;
        // Returning false stops eachPid after the first pid, so later values are never read.
        return false;
    });
    return result;
}

} // namespace paneprobe::XClientIds
