#pragma once

#include "core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace paneprobe {

// One window as the window server lists it; an immutable snapshot once parsed.
struct WindowInfo {
    std::uint32_t id = 0;
    // noOwnerPID when the window server reports none (an X client it knows
    // no pid of).
    std::int32_t ownerPID = 0;
    // The server knows no pid of the window's connection, and ownerPID is
    // only what the window says of itself (_NET_WM_PID): its owner is not
    // known.
    bool ownerPIDClaimed = false;
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
    // Global top-left space, stored as reported (not standardized).
    Rect bounds;
    std::int64_t layer = 0;
    double alpha = 1.0;
    bool isOnScreen = false;
    std::optional<std::int64_t> memoryUsage;
    std::optional<std::int64_t> sharingState;
    std::optional<std::int64_t> storeType;
    std::optional<bool> backingInVideoMemory;
    // 0 is the front-most record kept by the parser.
    std::int64_t stackIndex = 0;

    static constexpr std::int32_t noOwnerPID = 0;
    // The window server names a process as the owner.
    bool hasOwnerPID() const { return ownerPID > 0; }
    // "PID <n>", or "PID not reported" without an owner pid.
    std::string pidText() const;

    // Width × height of the standardized bounds; a side that is not >= 0
    // (NaN) counts as 0.
    double area() const;
    // The title without leading and trailing Unicode white space and line
    // breaks; absent when nothing remains.
    std::optional<std::string> displayTitle() const;

    // Memberwise: texts up to canonical equivalence, bounds by rectangle
    // equality, a NaN alpha is never equal.
    bool operator==(const WindowInfo& other) const;
};

// A title without leading and trailing Unicode white space and line breaks;
// absent when nothing remains.
std::optional<std::string> trimmedTitle(const std::string& title);

// Keys are the field names; absent optionals are left out, and a missing or
// null key reads as absent.
void to_json(nlohmann::json& j, const WindowInfo& window);
void from_json(const nlohmann::json& j, WindowInfo& window);

} // namespace paneprobe

template <> struct std::hash<paneprobe::WindowInfo> {
    std::size_t operator()(const paneprobe::WindowInfo& window) const noexcept;
};
