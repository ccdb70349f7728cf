#pragma once

#include <cstdint>

namespace paneprobe {

// This program's own windows, told by the resource-ID base of its X
// connections (the interface's and ours) rather than by pid: the server
// may report our pid in another process space.
namespace OwnWindows {

bool contains(std::uint32_t window);

} // namespace OwnWindows

} // namespace paneprobe
