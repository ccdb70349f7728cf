#pragma once

#include "core/PlatformWording.h"

#include "core/Geometry.h"
#include "core/WindowClassifier.h"
#include "core/WindowInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// A short observation that explains why a window may be hard to find, see or
// act on. A list holds at most one insight per kind.
struct Insight {
    // Also the order in which insights are emitted.
    enum class Kind {
        identicalBounds,
        overlapAtPoint,
        noTitle,
        small,
        coversDisplay,
        beyondDisplays,
        transparent,
        backgroundOwner,
        unusualLevel,
        offScreen,
    };

    static constexpr std::array<Kind, 10> allKinds{
        Kind::identicalBounds, Kind::overlapAtPoint, Kind::noTitle,     Kind::small,
        Kind::coversDisplay,   Kind::beyondDisplays, Kind::transparent, Kind::backgroundOwner,
        Kind::unusualLevel,    Kind::offScreen};

    Kind kind = Kind::identicalBounds;
    // One or two complete sentences for the user.
    std::string message;
    // Name of the symbol image shown beside the message.
    std::string symbol;

    // The kind's raw value.
    std::string_view id() const;

    // Memberwise; canonically equivalent texts are equal.
    bool operator==(const Insight& other) const;
};

// Raw values are the case names.
std::string_view rawValue(Insight::Kind kind);
// Absent for any text that is not a raw value.
std::optional<Insight::Kind> insightKindFromRawValue(std::string_view raw);

// Kinds are coded by raw value (decoding an unknown text throws); insights
// with the keys "kind", "message", "symbol".
void to_json(nlohmann::json& j, Insight::Kind kind);
void from_json(const nlohmann::json& j, Insight::Kind& kind);
void to_json(nlohmann::json& j, const Insight& insight);
void from_json(const nlohmann::json& j, Insight& insight);

// Everything the engine looks at to explain one window.
struct InsightContext {
    WindowInfo window;
    // The snapshot the window came from; twins are looked for here.
    std::vector<WindowInfo> allWindows;
    // Windows under the inspected point; absent when the window was not found
    // by a point inspection.
    std::optional<std::int64_t> windowsAtPoint;
    std::vector<DisplayInfo> displays;
    OwnerTraits owner;
    // The owner's display name, used in messages.
    std::string ownerName;
    // Other applications' window titles are currently reported.
    bool titlesAvailable = false;
};

namespace InsightEngine {

// The insights that apply to the context's window, in kind order.
std::vector<Insight> insights(const InsightContext& context,
                              const PlatformWording& wording = PlatformWording::linuxDesktop());

} // namespace InsightEngine

} // namespace paneprobe

template <> struct std::hash<paneprobe::Insight> {
    std::size_t operator()(const paneprobe::Insight& insight) const noexcept;
};
