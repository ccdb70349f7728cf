// What the program first saw of the X server's clients.
#include "platform/process/SeenClients.h"

#include "platform/process/ProcFs.h"

#include <mutex>

namespace paneprobe::SeenClients {

namespace {

// List reads run on several threads.
std::mutex mutex;
// Keyed by the client's resource-id base; guarded by mutex.
std::unordered_map<std::uint32_t, Sighting> sightings;

// startMicros is absent when no process holds the pid now.
Sighting seeNow(std::uint32_t pid) {
    return Sighting{pid, ProcFs::startMicros(std::int32_t(pid))};
}

} // namespace

void note(const std::unordered_map<std::uint32_t, std::uint32_t>& clients) {
    if (clients.empty())
        return;
    std::lock_guard lock(mutex);
    std::erase_if(sightings, [&](const auto& entry) { return !clients.contains(entry.first); });
    for (const auto& [base, pid] : clients) {
        const auto seen = sightings.find(base);
        // An entry with the same pid keeps its first start time, so a later mismatch shows the pid
        // was reused.
        if (seen == sightings.end() || seen->second.pid != pid)
            sightings[base] = seeNow(pid);
    }
}

Sighting sighting(std::uint32_t base, std::uint32_t pid) {
    std::lock_guard lock(mutex);
    const auto seen = sightings.find(base);
    if (seen != sightings.end() && seen->second.pid == pid)
        return seen->second;
    // Stored on first ask, so later calls for this base and pid give the same answer.
    return sightings[base] = seeNow(pid);
}

// Several bases may name one pid, for example one process with several connections, so there can
// be several answers.
std::vector<std::optional<std::uint64_t>> startsOf(std::uint32_t pid) {
    std::lock_guard lock(mutex);
    std::vector<std::optional<std::uint64_t>> starts;
    for (const auto& [base, seen] : sightings) {
        if (seen.pid == pid)
            starts.push_back(seen.startMicros);
    }
    return starts;
}

void remember(std::uint32_t base, Sighting sighting) {
    std::lock_guard lock(mutex);
    sightings[base] = sighting;
}

} // namespace paneprobe::SeenClients
