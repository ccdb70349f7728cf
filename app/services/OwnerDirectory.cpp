#include "app/services/OwnerDirectory.h"

#include <algorithm>

namespace paneprobe {

OwnerDirectory& OwnerDirectory::shared() {
    static OwnerDirectory directory;
    return directory;
}

OwnerDirectory::OwnerDirectory(const ProcessMetadataService::Sources& sources) : sources_(sources) {}

std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo>
OwnerDirectory::owners(const std::vector<WindowInfo>& windows) {
    // Each pid once, with the first window's owner name as its fallback.
    struct Owner {
        std::int32_t pid;
        const std::optional<std::string>* cgName;
        std::optional<std::uint64_t> start;
    };
    std::vector<Owner> order;
    std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo> result;
    for (const auto& window : windows) {
        if (result.try_emplace(window.ownerPID).second)
            order.push_back({window.ownerPID, &window.ownerName, sources_.startMicros(window.ownerPID)});
    }
    // The owners not known yet are gathered together: one read of the window
    // list and of the system profile, whatever their number.
    std::vector<std::int32_t> missing;
    for (const Owner& owner : order) {
        auto it = cache_.find(owner.pid);
        if (it != cache_.end() && it->second.start == owner.start)
            result[owner.pid] = it->second.info;
        else
            missing.push_back(owner.pid);
    }
    if (missing.empty())
        return result;
    const auto apps = sources_.applicationRecords(missing);
    const SystemProfile profile = sources_.systemProfile();
    for (const Owner& owner : order) {
        if (std::find(missing.begin(), missing.end(), owner.pid) == missing.end())
            continue;
        const auto app = apps.find(owner.pid);
        auto fresh = gather(owner.pid, *owner.cgName,
                            app == apps.end() ? std::nullopt : std::make_optional(app->second), profile);
        cache_.insert_or_assign(owner.pid, Entry{owner.start, fresh});
        result[owner.pid] = std::move(fresh);
    }
    return result;
}

WindowRowBuilder::OwnerInfo OwnerDirectory::info(std::int32_t pid, const std::optional<std::string>& cgName) {
    std::optional<std::uint64_t> start = sources_.startMicros(pid);
    if (auto it = cache_.find(pid); it != cache_.end() && it->second.start == start)
        return it->second.info;
    auto fresh = gather(pid, cgName, sources_.application(pid), sources_.systemProfile());
    cache_.insert_or_assign(pid, Entry{start, fresh});
    return fresh;
}

WindowRowBuilder::OwnerInfo
OwnerDirectory::gather(std::int32_t pid, const std::optional<std::string>& cgName,
                       const std::optional<ProcessMetadataService::ApplicationRecord>& app,
                       const SystemProfile& profile) const {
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
    // Accessory and prohibited applications count as background.
    traits.isBackground = !app || app->activationPolicy != 0;
    return WindowRowBuilder::OwnerInfo{name, app ? app->bundleIdentifier : std::nullopt, executablePath,
                                       traits};
}

} // namespace paneprobe
