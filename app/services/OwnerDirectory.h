#pragma once

#include "app/services/ProcessMetadataService.h"
#include "core/WindowInfo.h"
#include "core/WindowRowBuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// Display name, bundle identifier, executable path and owner traits of
// window owners, cached per pid for as long as the process's start time
// reads the same and its application record tells the same: a process may
// show its first managed window (and so get its record) long after it
// started, or later change its activation policy or identifier. An owner
// that has exited leaves the cache at the next list without it. Main thread
// only.
class OwnerDirectory {
  public:
    static OwnerDirectory& shared();

    explicit OwnerDirectory(
        const ProcessMetadataService::Sources& sources = ProcessMetadataService::Sources::system());

    // One entry per distinct owner pid; the first window of each pid
    // supplies the fallback name.
    std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo>
    owners(const std::vector<WindowInfo>& windows);
    // cgName: the owner name the window server reported.
    WindowRowBuilder::OwnerInfo info(std::int32_t pid, const std::optional<std::string>& cgName);
    // How many owners are cached.
    std::size_t cached() const { return cache_.size(); }

  private:
    // What the owner facts take from the application record; an entry whose
    // record now tells otherwise is gathered again.
    struct RecordFacts {
        bool present = false;
        std::optional<std::string> localizedName;
        std::optional<std::string> bundleIdentifier;
        std::int64_t activationPolicy = 0;
        bool operator==(const RecordFacts&) const = default;

        static RecordFacts of(const std::optional<ProcessMetadataService::ApplicationRecord>& app);
    };
    struct Entry {
        std::optional<std::uint64_t> start;
        RecordFacts record;
        WindowRowBuilder::OwnerInfo info;
    };

    // start: the process's start time, none when it is not known here.
    WindowRowBuilder::OwnerInfo gather(std::int32_t pid, const std::optional<std::string>& cgName,
                                       std::optional<std::uint64_t> start,
                                       const std::optional<ProcessMetadataService::ApplicationRecord>& app,
                                       const SystemProfile& profile) const;

    const ProcessMetadataService::Sources& sources_;
    std::unordered_map<std::int32_t, Entry> cache_;
};

} // namespace paneprobe
