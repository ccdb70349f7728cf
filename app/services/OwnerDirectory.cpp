#include "app/services/OwnerDirectory.h"


namespace paneprobe {

OwnerDirectory& OwnerDirectory::shared()
{
    static OwnerDirectory directory;
    return directory;
}

OwnerDirectory::OwnerDirectory(const ProcessMetadataService::Sources& sources) : sources_(sources) {}

std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo> OwnerDirectory::owners(
    const std::vector<WindowInfo>& windows)
{
    std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo> result;
    for (const auto& window : windows) {
        if (!result.contains(window.ownerPID))
            result.emplace(window.ownerPID, info(window.ownerPID, window.ownerName));
    }
    return result;
}

WindowRowBuilder::OwnerInfo OwnerDirectory::info(std::int32_t pid, const std::optional<std::string>& cgName)
{
    std::optional<std::uint64_t> start = sources_.startMicros(pid);
    if (auto it = cache_.find(pid); it != cache_.end() && it->second.start == start)
        return it->second.info;
    auto fresh = gather(pid, cgName);
    cache_.insert_or_assign(pid, Entry{start, fresh});
    return fresh;
}

WindowRowBuilder::OwnerInfo OwnerDirectory::gather(std::int32_t pid, const std::optional<std::string>& cgName) const
{
    auto app = sources_.application(pid);
    std::optional<std::string> executablePath =
        app && app->executablePath ? app->executablePath : sources_.path(pid);

    std::string name;
    if (app && app->localizedName)
        name = *app->localizedName;
    else if (cgName)
        name = *cgName;
    else if (auto processName = sources_.name(pid))
        name = *processName;
    else
        name = "PID " + std::to_string(pid);

    OwnerTraits traits;
    std::vector<std::string_view> names{name};
    if (cgName)
        names.push_back(*cgName);
    traits.isSystem = ProcessMetadataService::isSystemComponent(pid, executablePath, names, sources_.systemProfile());
    // Accessory and prohibited applications count as background.
    traits.isBackground = !app || app->activationPolicy != 0;
    return WindowRowBuilder::OwnerInfo{name, app ? app->bundleIdentifier : std::nullopt, executablePath, traits};
}

} // namespace paneprobe
