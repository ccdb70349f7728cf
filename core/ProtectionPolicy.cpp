/*
 * Decides whether a process may be quit. evaluate applies its rules in a fixed order and returns
 * the first blocking reason, taking its wording from the profile's PlatformWording. The helpers
 * match names against profile.criticalNames, first as given and then in NFC form, and match paths
 * against the profile's folder lists. Protection::reason hides the stored text of an allowed
 * verdict.
 */
#include "core/ProtectionPolicy.h"

#include "core/Text.h"
#include "core/TextCompare.h"

#include <algorithm>

namespace paneprobe {

std::optional<std::string> Protection::reason() const {
    // An allowed verdict stores an empty string; callers get nullopt instead.
    if (kind_ == Kind::allowed)
        return std::nullopt;
    return reason_;
}

bool Protection::operator==(const Protection& other) const {
    return kind_ == other.kind_ && textEqual(reason_, other.reason_);
}

namespace ProtectionPolicy {

namespace {

bool startsWithAny(std::string_view text, const auto& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [text](std::string_view prefix) { return text.starts_with(prefix); });
}

} // namespace

bool isCriticalName(std::string_view name, const SystemProfile& profile) {
    const auto& names = profile.criticalNames;
    auto matches = [&names](std::string_view candidate) {
        return std::find(names.begin(), names.end(), candidate) != names.end();
    };
    // The raw match comes first, so a listed name matches byte for byte even when it is not valid
    // UTF-8.
    if (matches(name))
        return true;
    // A name that is not valid UTF-8 can only match byte for byte.
    return isValidUtf8(name) && matches(nfc(name));
}

bool hasCriticalName(std::string_view name, const std::optional<std::string>& processName,
                     const std::optional<std::string>& executablePath, const SystemProfile& profile) {
    if (isCriticalName(name, profile) || (processName && isCriticalName(*processName, profile)))
        return true;
    if (!executablePath)
        return false;
    const std::string_view path = *executablePath;
    // Takes the file name after the last slash: "/usr/bin/Dock" gives "Dock". A path ending in "/"
    // gives an empty name, which is rejected before matching.
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return !file.empty() && isCriticalName(file, profile);
}

bool isSystemPath(std::string_view path, const SystemProfile& profile) {
    // The prefixes are ASCII, so the composed form decides for canonically
    // equivalent spellings; a malformed path is compared as it stands.
    std::string composed = isValidUtf8(path) ? nfc(path) : std::string(path);
    // Application folders are tested first, so an application folder lying under the system root
    // or a system prefix is still exempt.
    if (startsWithAny(composed, profile.applicationFolders))
        return false;
    // An empty systemRoot is skipped, because every path starts with "".
    if (!profile.systemRoot.empty() && composed.starts_with(profile.systemRoot))
        return true;
    return startsWithAny(composed, profile.systemPrefixes);
}

Protection evaluate(const ProcessFacts& facts, const SystemProfile& profile) {
    const std::string& name = facts.name;
    const PlatformWording& wording = *profile.wording;
    // pid 0, 1 and negative pids are all blocked before any other rule runs.
    if (facts.pid <= 1)
        return Protection::blocked(fill(wording.coreProcess, {name}));
    if (facts.pid == facts.ownPID)
        return Protection::blocked(fill(wording.ownProcess, {wording.keys.quit}));
    // Criticality is tested before ownership, so a critical process of the current user still gets
    // the critical-component reason.
    const bool criticalPid = std::find(profile.criticalPids.begin(), profile.criticalPids.end(), facts.pid) !=
                             profile.criticalPids.end();
    if (criticalPid || hasCriticalName(name, facts.processName, facts.executablePath, profile)) {
        return Protection::blocked(fill(wording.criticalComponent, {name}));
    }
    // The owner checks run in order: unknown owner, root, another user. Only a process of the
    // current user reaches the path test.
    if (!facts.uid)
        return Protection::blocked("The owner of this process could not be determined.");
    if (*facts.uid == 0) {
        return Protection::blocked(name +
                                   " runs as root. Paneprobe never asks for administrator privileges.");
    }
    if (*facts.uid != facts.currentUID)
        return Protection::blocked(name + " belongs to another user.");
    // Without an executable path the system-path test cannot run, so the process is blocked.
    if (!facts.executablePath)
        return Protection::blocked("The executable of this process could not be determined.");
    if (isSystemPath(*facts.executablePath, profile)) {
        return Protection::blocked(fill(wording.systemPart, {name}));
    }
    return Protection::allowed();
}

} // namespace ProtectionPolicy

} // namespace paneprobe
