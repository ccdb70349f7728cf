#pragma once

#include "core/AppSettings.h"
#include "core/CandidateRanker.h"
#include "core/Geometry.h"
#include "core/WindowInfo.h"
#include "platform/x11/Displays.h"

#include <QIcon>

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// What the inspection and the timed capture read from the system, and their
// timings. system() is the real desktop; tests replace single members to
// run fast and without one.
struct InspectionEnvironment {
    using Clock = std::chrono::steady_clock;
    using Owners = std::unordered_map<std::int32_t, OwnerTraits>;

    std::function<Clock::time_point()> now;
    std::function<std::vector<DisplayInfo>()> displays;
    // The screens the shields cover, in the platform's screen order.
    std::function<std::vector<Monitor>()> screens;
    // The real pointer in the global top-left space; the override plays no
    // part here.
    std::function<Point()> mouseLocation;
    // On-screen windows, desktop elements included, this process's left out.
    std::function<std::vector<WindowInfo>()> windows;
    std::function<Owners(const std::vector<WindowInfo>&)> owners;
    // The icon of the running application with a pid; null when none.
    std::function<QIcon(std::int32_t pid)> applicationIcon;

    std::chrono::milliseconds tickInterval{33};
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds snapshotAge{250};
    std::chrono::milliseconds countdownStep{std::chrono::seconds(1)};

    static InspectionEnvironment system();

    // The point the sessions rank: DisplayService.pointerOverride when set,
    // else `mouse`.
    static Point pointer(Point mouse);

    struct Snapshot {
        std::vector<WindowInfo> windows;
        Owners owners;
    };
    Snapshot snapshot() const;

    // The ranking at a point with the settings' filter and preference.
    static CandidateResult rank(const AppSettings& settings, const Snapshot& snapshot, Point point,
                                const std::vector<DisplayInfo>& displays);
};

} // namespace paneprobe
