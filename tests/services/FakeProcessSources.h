#pragma once

#include "app/services/ProcessMetadataService.h"

#include <map>
#include <string>

namespace paneprobe::test {

// Process sources with made-up answers, counting what is asked.
class FakeProcessSources : public ProcessMetadataService::Sources {
  public:
    std::map<std::int32_t, ProcessMetadataService::ApplicationRecord> applications;
    // Feeds both bsdInfo and startMicros, so a test sets a start time through its record.
    std::map<std::int32_t, ProcessRecord> records;
    std::map<std::int32_t, std::string> paths;
    std::map<std::int32_t, std::string> names;
    std::map<std::int32_t, std::vector<std::int32_t>> imageArchitectures;
    std::map<std::string, ProcessMetadataService::BundleRecord> bundles;
    std::map<std::uint32_t, std::string> users;
    // The original platform's tables unless a test picks another profile.
    SystemProfile profile = SystemProfile::macOS();

    // The counters are mutable so the const overrides can count calls.
    mutable int applicationCalls = 0;
    // Reads of the window list for several pids at once.
    mutable int batchCalls = 0;
    // Both bsdInfo and startMicros add to this counter, so it cannot tell the two apart.
    mutable int recordCalls = 0;
    // Each gathering of an owner asks for the process name once.
    mutable int nameCalls = 0;

    std::optional<ProcessMetadataService::ApplicationRecord> application(std::int32_t pid) const override {
        ++applicationCalls;
        return lookup(applications, pid);
    }
    std::map<std::int32_t, ProcessMetadataService::ApplicationRecord>
    applicationRecords(const std::vector<std::int32_t>& pids) const override {
        ++batchCalls;
        std::map<std::int32_t, ProcessMetadataService::ApplicationRecord> found;
        for (const std::int32_t pid : pids) {
            // A pid with no entry is left out of the result instead of being mapped to an empty
            // record. A repeated pid is still counted each time, but emplace keeps only its first
            // record.
            if (auto record = application(pid))
                found.emplace(pid, *record);
        }
        return found;
    }
    std::optional<ProcessRecord> bsdInfo(std::int32_t pid) const override {
        ++recordCalls;
        return lookup(records, pid);
    }
    std::optional<std::uint64_t> startMicros(std::int32_t pid) const override {
        ++recordCalls;
        auto record = lookup(records, pid);
        return record ? std::optional<std::uint64_t>(record->startMicros) : std::nullopt;
    }
    // path, processArchitectures, bundle, userName and systemProfile are not counted.
    std::optional<std::string> path(std::int32_t pid) const override { return lookup(paths, pid); }
    std::optional<std::string> name(std::int32_t pid) const override {
        ++nameCalls;
        return lookup(names, pid);
    }
    std::vector<std::int32_t> processArchitectures(std::int32_t pid) const override {
        // A missing pid gives an empty list, not an absent value.
        return lookup(imageArchitectures, pid).value_or(std::vector<std::int32_t>{});
    }
    std::optional<ProcessMetadataService::BundleRecord> bundle(const std::string& location) const override {
        return lookup(bundles, location);
    }
    std::optional<std::string> userName(std::uint32_t uid) const override { return lookup(users, uid); }
    SystemProfile systemProfile() const override { return profile; }

  private:
    // Returns a copy of the mapped value, or nullopt when the key is absent. It works for any of
    // the maps above.
    template <class Map, class Key>
    static std::optional<typename Map::mapped_type> lookup(const Map& map, const Key& key) {
        auto it = map.find(key);
        if (it == map.end())
            return std::nullopt;
        return it->second;
    }
};

} // namespace paneprobe::test
