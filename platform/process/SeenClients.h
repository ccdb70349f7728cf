#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// The pid the X server named for each of its clients, with the start time
// of the process that had that pid when this program first saw the client.
// A pid whose process has another start time later has passed on: the
// server's record of it is stale. Kept for the clients the server still
// lists, so it holds one entry per connected client at most.
namespace SeenClients {

struct Sighting {
    std::uint32_t pid = 0;
    // Absent when no process had the pid then.
    std::optional<std::uint64_t> startMicros;
};

// Takes the server's clients of a read (resource-id base to pid): a client
// not seen before, or whose base now names another pid (a new client in a
// freed slot), is remembered with its pid's start time now; clients the
// server no longer lists are forgotten. An empty list (the server reports
// no pids) changes nothing.
void note(const std::unordered_map<std::uint32_t, std::uint32_t>& clients);

// What was first seen of the client with this base, noting it now when it
// was not seen before under this pid.
Sighting sighting(std::uint32_t base, std::uint32_t pid);

// The start times remembered for the clients the server names after `pid`.
std::vector<std::optional<std::uint64_t>> startsOf(std::uint32_t pid);

// Remembers a sighting as given, in place of what `note` would take.
void remember(std::uint32_t base, Sighting sighting);

} // namespace SeenClients

} // namespace paneprobe
