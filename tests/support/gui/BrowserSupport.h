/*
 * Provides fake window data for browser tests: FakeWindowList feeds BrowserSources from fields
 * that tests edit between refreshes, and small helpers build window records, rows, off-screen
 * copies and a desktop element. Each window read copies the list and numbers stack indices by
 * position, and the owner source prefers an entry in owners, else the window's owner name.
 */
#pragma once

#include "app/browsers/BrowserSnapshot.h"
#include "core/WindowClassifier.h"

#include "tests/support/gui/ViewSupport.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe::test {

// A window list that tests change between refreshes. Stack indices follow
// the list order, as the parser gives them; owners come from `owners`, else
// from the window's owner name.
struct FakeWindowList {
    std::vector<WindowInfo> windows;
    std::vector<DisplayInfo> displays{DisplayInfo{1, "Main", Rect(0, 0, 1920, 1080), 1.0, true}};
    std::map<std::int32_t, WindowRowBuilder::OwnerInfo> owners;
    // Counts the runs of the window source, so tests can tell how many refreshes read the list.
    int reads = 0;

    // The three lambdas capture this, so the FakeWindowList must outlive the sources; edits to
    // windows, displays or owners appear on the next call.
    BrowserSources sources() {
        return {
            [this] {
                ++reads;
                // Works on a copy, so the stack indices written below never change the tests'
                // list; three windows get 0, 1 and 2 in list order.
                std::vector<WindowInfo> list = windows;
                for (std::size_t i = 0; i < list.size(); ++i)
                    list[i].stackIndex = static_cast<std::int64_t>(i);
                return list;
            },
            [this] { return displays; },
            [this](const std::vector<WindowInfo>& list) {
                OwnerMap map;
                for (const WindowInfo& window : list) {
                    // A pid found in owners uses that entry; otherwise the owner gets the window's
                    // owner name, or empty text when it has none. For a pid seen twice, emplace
                    // keeps the first entry.
                    if (auto found = owners.find(window.ownerPID); found != owners.end())
                        map.emplace(window.ownerPID, found->second);
                    else
                        map.emplace(window.ownerPID, WindowRowBuilder::OwnerInfo{
                                                         window.ownerName.value_or(""), {}, {}, {}, {}});
                }
                return map;
            },
        };
    }

    // The pointer goes into windows and becomes invalid once that vector reallocates.
    WindowInfo* find(std::uint32_t id) {
        for (WindowInfo& window : windows) {
            if (window.id == id)
                return &window;
        }
        return nullptr;
    }
};

// A window of ordinary size on the main display.
inline WindowInfo window(std::uint32_t id, std::int32_t pid, const std::string& owner,
                         std::optional<std::string> title = std::nullopt,
                         Rect bounds = Rect(100, 100, 400, 300)) {
    return makeWindow(id, pid, owner, bounds, std::move(title));
}

inline WindowRow windowRow(WindowInfo window, std::string appName = "Sample") {
    WindowRow row;
    row.window = std::move(window);
    row.appName = std::move(appName);
    return row;
}

inline WindowInfo offScreen(WindowInfo window) {
    window.isOnScreen = false;
    return window;
}

// The wallpaper window: a desktop element.
inline WindowInfo desktopElement(std::uint32_t id, std::int32_t pid) {
    WindowInfo desktop = makeWindow(id, pid, "Desktop", Rect(0, 0, 1920, 1080), std::string("Desktop"));
    desktop.layer = -2147483623;
    return desktop;
}

} // namespace paneprobe::test
