#pragma once

#include "core/Geometry.h"
#include "core/WindowInfo.h"
#include "core/WindowRowBuilder.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace paneprobe {

using OwnerMap = std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo>;

// One read of the window list as both browsers use it.
struct BrowserSnapshot {
    // Every window reported, off screen and desktop elements included, this
    // process's own windows left out; front to back.
    std::vector<WindowInfo> windows;
    std::vector<DisplayInfo> displays;
    // The windows reported on screen, in list order.
    std::vector<WindowInfo> snapshot;
    OwnerMap owners;
    // One row per window, in list order.
    std::vector<WindowRow> rows;
};

// Where the browsers read the window list, the displays and the owners.
// live() asks the window server and the owner directory; tests hand in
// their own. Main thread only.
struct BrowserSources {
    std::function<std::vector<WindowInfo>()> windows;
    std::function<std::vector<DisplayInfo>()> displays;
    std::function<OwnerMap(const std::vector<WindowInfo>&)> owners;

    static BrowserSources live();

    // Windows, displays, the on-screen windows, owners, then the rows.
    BrowserSnapshot read() const;
};

} // namespace paneprobe
