#pragma once

#include <optional>
#include <string>

namespace paneprobe {

// The program as a login item. On Linux the login item is an XDG autostart
// entry (platform/desktop/Autostart.h); main thread only, every call synchronous.
struct LoginItemService {
    struct State {
        enum class Kind { unavailable, enabled, disabled, requiresApproval };
        Kind kind = Kind::disabled;
        // Why the system cannot register this copy; for unavailable only.
        std::string reason;

        static State unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
        static State enabled() { return {Kind::enabled, {}}; }
        static State disabled() { return {Kind::disabled, {}}; }
        // Never reported here: autostart entries need no approval.
        static State requiresApproval() { return {Kind::requiresApproval, {}}; }

        bool operator==(const State&) const = default;
    };

    static State state();
    // Makes the registration match the flag; answers the failure's sentence.
    static std::optional<std::string> set(bool enabled);
    // Whether this launch came from the login item.
    static bool launchedAtLogin();
};

} // namespace paneprobe
