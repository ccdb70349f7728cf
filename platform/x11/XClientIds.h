#pragma once

#include <xcb/res.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace paneprobe {

// The pids an X-Resource QueryClientIds reply reports: only values asked
// with the local-client-pid mask, one 32-bit pid each.
namespace XClientIds {

// The pid of each client the reply reports one for, by the client's
// resource-id base.
std::unordered_map<std::uint32_t, std::uint32_t> pids(const xcb_res_query_client_ids_reply_t& reply);

// The first pid the reply reports (a query of one resource reports one).
std::optional<std::uint32_t> firstPid(const xcb_res_query_client_ids_reply_t& reply);

} // namespace XClientIds

} // namespace paneprobe
