#pragma once

#include "core/CandidateRanker.h"
#include "core/Geometry.h"
#include "core/Rect.h"
#include "core/WindowInfo.h"

#include <QUuid>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace paneprobe {

// What one inspection or timed capture found at its point.
struct InspectionResult {
    enum class Origin { interactive, timed };

    // A fresh identity per result; views rebuild when it changes.
    QUuid id = QUuid::createUuid();
    Origin origin = Origin::interactive;
    std::chrono::system_clock::time_point capturedAt = std::chrono::system_clock::now();
    // Global top-left space, points.
    Point point;
    CandidateResult ranking;
    std::vector<WindowInfo> windows;
    std::vector<DisplayInfo> displays;
    // The window the user chose, else the suggested one.
    std::optional<std::uint32_t> selectedID;

    bool operator==(const InspectionResult& other) const { return id == other.id; }
};

} // namespace paneprobe
