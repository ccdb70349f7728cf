#pragma once

#include "core/Geometry.h"
#include "core/Rect.h"

#include <optional>
#include <vector>

namespace paneprobe {

// The connected displays and the pointer, in the global top-left space
// (origin at the main display's top-left corner). Main thread only.
namespace DisplayService {

// A point that the inspection and the timed capture use instead of the
// pointer while it is set (the screenshot tour sets it).
extern std::optional<Point> pointerOverride;

// One record per display, the main display first, in the order Qt lists its
// screens. Scale is the device pixel ratio of the matching Qt screen when a
// Qt GUI application runs, else 1. Empty without an X server.
std::vector<DisplayInfo> displays();

// The live pointer position, already in the global top-left space; it
// ignores pointerOverride (callers check that first). (0, 0) without an X
// server.
Point mouseLocation();

} // namespace DisplayService

} // namespace paneprobe
