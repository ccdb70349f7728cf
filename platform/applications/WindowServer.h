#pragma once

#include "core/Value.h"
#include "core/WindowInfoParser.h"
#include "platform/applications/RunningApplication.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XWindowReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// The window list in the shape of the window server's list call: one
// dictionary per window, front to back, keyed by the "kCGWindow…" texts.
namespace WindowServer {

// Options; they combine by bitwise or.
inline constexpr std::uint32_t kCGWindowListOptionAll = 0;
inline constexpr std::uint32_t kCGWindowListOptionOnScreenOnly = 1;
// With a window number: that window alone, when it is listed.
inline constexpr std::uint32_t kCGWindowListOptionIncludingWindow = 8;
inline constexpr std::uint32_t kCGWindowListExcludeDesktopElements = 16;
inline constexpr std::uint32_t kCGNullWindowID = 0;

// The dictionaries are keyed by WindowInfoParser::Key; memory, sharing,
// store type and video memory are not known on X11 and never present.

// Each element is a Dictionary. Empty without a connection.
Array copyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow,
                     XConnection& connection = XConnection::shared());

// The dictionary of one parsed window. The pid, owner name and title keys
// are left out when unknown.
Dictionary windowDictionary(const WindowFacts& facts, const std::optional<std::string>& ownerName);

// The owner name of a window, the same for every window of its process: the
// name of the pid's application record, made from the classes of its managed
// client windows (front to back); for a pid without a record (none of its
// windows is a managed client), its process name. Without a live pid, or
// when nothing else names it, the window's WM_CLASS class, else its instance.
std::optional<std::string> ownerName(std::optional<std::int32_t> pid,
                                     const std::vector<WindowClass>& recordClasses,
                                     const std::optional<std::string>& instanceName,
                                     const std::optional<std::string>& className);

} // namespace WindowServer

} // namespace paneprobe
