#include "app/services/OwnerDirectory.h"

#include <algorithm>

namespace paneprobe {

OwnerDirectory& OwnerDirectory::shared() {
    static OwnerDirectory directory;
    return directory;
}

OwnerDirectory::OwnerDirectory(const ProcessMetadataService::Sources& sources) : sources_(sources) {}

OwnerDirectory::RecordFacts
OwnerDirectory::RecordFacts::of(const std::optional<ProcessMetadataService::ApplicationRecord>& app) {
    if (!app)
        return {};
    return {true, app->localizedName, app->bundleIdentifier, app->activationPolicy};
}

std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo>
OwnerDirectory::owners(const std::vector<WindowInfo>& windows) {
    // Each pid once, with the first window's owner name as its fallback.
    struct Owner {
        std::int32_t pid;
        const std::optional<std::string>* cgName;
        std::optional<std::uint64_t> start;
    };
    std::vector<Owner> order;
    std::vector<std::int32_t> pids;
    std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo> result;
    for (const auto& window : windows) {
        // A window without an owner pid names no process.
        if (!window.hasOwnerPID())
            continue;
        if (result.try_emplace(window.ownerPID).second) {
            order.push_back({window.ownerPID, &window.ownerName, sources_.startMicros(window.ownerPID)});
            pids.push_back(window.ownerPID);
        }
    }
    if (order.empty())
        return result;
    // One read of the records for every owner: a record may appear or change
    // while the process runs on.
    const auto apps = sources_.applicationRecords(pids);
    std::optional<SystemProfile> profile;
    for (const Owner& owner : order) {
        const auto found = apps.find(owner.pid);
        const auto app = found == apps.end() ? std::nullopt : std::make_optional(found->second);
        const RecordFacts record = RecordFacts::of(app);
        auto it = cache_.find(owner.pid);
        if (it != cache_.end() && it->second.start == owner.start && it->second.record == record) {
            result[owner.pid] = it->second.info;
            continue;
        }
        // Gathered together: one read of the system profile, whatever the
        // number of owners not known yet.
        if (!profile)
            profile = sources_.systemProfile();
        auto fresh = gather(owner.pid, *owner.cgName, owner.start, app, *profile);
        fresh.startMicros = owner.start;
        cache_.insert_or_assign(owner.pid, Entry{owner.start, record, fresh});
        result[owner.pid] = std::move(fresh);
    }
    // Owners that have left the list stay only while their process runs on.
    std::erase_if(cache_, [&](const auto& entry) {
        return !result.contains(entry.first) && sources_.startMicros(entry.first) != entry.second.start;
    });
    return result;
}

WindowRowBuilder::OwnerInfo OwnerDirectory::info(std::int32_t pid, const std::optional<std::string>& cgName) {
    std::optional<std::uint64_t> start = sources_.startMicros(pid);
    const auto app = sources_.application(pid);
    const RecordFacts record = RecordFacts::of(app);
    if (auto it = cache_.find(pid);
        it != cache_.end() && it->second.start == start && it->second.record == record)
        return it->second.info;
    auto fresh = gather(pid, cgName, start, app, sources_.systemProfile());
    fresh.startMicros = start;
    cache_.insert_or_assign(pid, Entry{start, record, fresh});
    return fresh;
}

WindowRowBuilder::OwnerInfo OwnerDirectory::gather(
    std::int32_t pid, const std::optional<std::string>& cgName, std::optional<std::uint64_t> start,
    const std::optional<ProcessMetadataService::ApplicationRecord>& app, const SystemProfile& profile) const {
    std::optional<std::string> executablePath =
        app && app->executablePath ? app->executablePath : sources_.path(pid);

    const std::optional<std::string> processName = sources_.name(pid);
    std::string name;
    if (app && app->localizedName)
        name = *app->localizedName;
    else if (cgName)
        name = *cgName;
    else if (processName)
        name = *processName;
    else
        name = "PID " + std::to_string(pid);

    OwnerTraits traits;
    std::vector<std::string_view> names{name};
    if (cgName)
        names.push_back(*cgName);
    if (processName)
        names.push_back(*processName);
    traits.isSystem = ProcessMetadataService::isSystemComponent(pid, executablePath, names, profile);
    // Accessory and prohibited applications count as background, and so does
    // a process without a record, but only one that is known here: a pid of
    // another process space, or of a process gone, says nothing of taskbars.
    traits.isBackground = app ? app->activationPolicy != 0 : start.has_value();
    return WindowRowBuilder::OwnerInfo{name, app ? app->bundleIdentifier : std::nullopt, executablePath,
                                       traits, std::nullopt};
}

} // namespace paneprobe
