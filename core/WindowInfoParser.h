#pragma once

#include "core/Rect.h"
#include "core/Value.h"
#include "core/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace paneprobe {

// Turns window-list dictionaries into WindowInfo records. Tolerant: an entry
// without a window number or valid bounds is dropped, one without an owner
// pid has WindowInfo::noOwnerPID, every other field falls back to its
// default. Never throws.
namespace WindowInfoParser {

namespace Key {
inline constexpr std::string_view number = "kCGWindowNumber";
inline constexpr std::string_view ownerPID = "kCGWindowOwnerPID";
// True when the owner pid is only the window's claim.
inline constexpr std::string_view ownerPIDClaimed = "kCGWindowOwnerPIDClaimed";
inline constexpr std::string_view ownerName = "kCGWindowOwnerName";
inline constexpr std::string_view name = "kCGWindowName";
inline constexpr std::string_view bounds = "kCGWindowBounds";
inline constexpr std::string_view layer = "kCGWindowLayer";
inline constexpr std::string_view alpha = "kCGWindowAlpha";
inline constexpr std::string_view isOnscreen = "kCGWindowIsOnscreen";
inline constexpr std::string_view memoryUsage = "kCGWindowMemoryUsage";
inline constexpr std::string_view sharingState = "kCGWindowSharingState";
inline constexpr std::string_view storeType = "kCGWindowStoreType";
inline constexpr std::string_view backingVideoMemory = "kCGWindowBackingLocationVideoMemory";
} // namespace Key

// The surviving records in input order, with stack indices 0, 1, 2, … and no
// gaps for dropped entries.
std::vector<WindowInfo> parseList(const std::vector<Dictionary>& entries);
// The same for a list of values; an element that is not a dictionary is
// dropped like any unusable entry.
std::vector<WindowInfo> parseList(const Array& entries);
// Absent when the entry must be dropped.
std::optional<WindowInfo> parse(const Dictionary& entry, std::int64_t stackIndex);

// Readers of one value; nullptr stands for a missing key. (Named intValue,
// doubleValue and boolValue because int, double and bool are keywords.)
std::optional<std::int64_t> intValue(const Value* value);
std::optional<double> doubleValue(const Value* value);
std::optional<bool> boolValue(const Value* value);
// A dictionary with finite "X", "Y", "Width", "Height" and a non-negative
// size; stored as given, not standardized.
std::optional<Rect> rect(const Value* value);

} // namespace WindowInfoParser

} // namespace paneprobe
