#include "core/ProtectionPolicy.h"

#include "core/Text.h"
#include "core/TextCompare.h"

#include <algorithm>

namespace paneprobe {

std::optional<std::string> Protection::reason() const {
    if (kind_ == Kind::allowed) return std::nullopt;
    return reason_;
}

bool Protection::operator==(const Protection& other) const {
    return kind_ == other.kind_ && textEqual(reason_, other.reason_);
}

namespace ProtectionPolicy {

namespace {

// Applications shipped with the system live below /System/ but may be quit.
constexpr std::array<std::string_view, 3> systemApplicationFolders{
    "/System/Applications/",
    "/System/Cryptexes/App/System/Applications/",
    "/System/Volumes/Preboot/Cryptexes/App/System/Applications/",
};

bool startsWithAny(std::string_view text, const auto& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [text](std::string_view prefix) { return text.starts_with(prefix); });
}

} // namespace

bool isCriticalName(std::string_view name) {
    auto matches = [](std::string_view candidate) {
        return std::find(criticalNames.begin(), criticalNames.end(), candidate) != criticalNames.end();
    };
    if (matches(name)) return true;
    // A name that is not valid UTF-8 can only match byte for byte.
    return isValidUtf8(name) && matches(nfc(name));
}

bool isSystemPath(std::string_view path) {
    // The prefixes are ASCII, so the composed form decides for canonically
    // equivalent spellings; a malformed path is compared as it stands.
    std::string composed = isValidUtf8(path) ? nfc(path) : std::string(path);
    if (startsWithAny(composed, systemApplicationFolders)) return false;
    if (composed.starts_with("/System/")) return true;
    return startsWithAny(composed, systemPrefixes);
}

Protection evaluate(const ProcessFacts& facts) {
    const std::string& name = facts.name;
    if (facts.pid <= 1) return Protection::blocked(name + " is a core macOS process.");
    if (facts.pid == facts.ownPID) return Protection::blocked("This is Paneprobe itself. Use Quit Paneprobe (⌘Q).");
    if (isCriticalName(name)) {
        return Protection::blocked(name +
                                   " is a critical macOS component. Quitting it could log you out or make your "
                                   "Mac unresponsive.");
    }
    if (!facts.uid) return Protection::blocked("The owner of this process could not be determined.");
    if (*facts.uid == 0) {
        return Protection::blocked(name + " runs as root. Paneprobe never asks for administrator privileges.");
    }
    if (*facts.uid != facts.currentUID) return Protection::blocked(name + " belongs to another user.");
    if (!facts.executablePath) return Protection::blocked("The executable of this process could not be determined.");
    if (isSystemPath(*facts.executablePath)) {
        return Protection::blocked(name + " is part of macOS. Paneprobe does not quit system components.");
    }
    return Protection::allowed();
}

} // namespace ProtectionPolicy

} // namespace paneprobe
