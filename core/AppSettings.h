#pragma once

#include "core/CandidateRanker.h"
#include "core/ReportFormat.h"
#include "core/Result.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

enum class InspectionMode { interactive, timed };

inline constexpr std::array<InspectionMode, 2> allInspectionModes{InspectionMode::interactive,
                                                                  InspectionMode::timed};

std::string_view rawValue(InspectionMode mode);
std::string_view label(InspectionMode mode);
// Absent for any text that is not a raw value.
std::optional<InspectionMode> inspectionModeFromRawValue(std::string_view raw);

// Names the outline colour; the colours themselves belong to the palette.
enum class HighlightColor { kelpforge, systemAccent, red, orange, green, blue };

inline constexpr std::array<HighlightColor, 6> allHighlightColors{
    HighlightColor::kelpforge, HighlightColor::systemAccent, HighlightColor::red,
    HighlightColor::orange,    HighlightColor::green,        HighlightColor::blue};

std::string_view rawValue(HighlightColor color);
std::string_view label(HighlightColor color);
std::optional<HighlightColor> highlightColorFromRawValue(std::string_view raw);

// A global shortcut in Carbon terms; platform/ translates it for X11.
struct HotKeySpec {
    static constexpr std::uint32_t commandMask = 256;
    static constexpr std::uint32_t shiftMask = 512;
    static constexpr std::uint32_t optionMask = 2048;
    static constexpr std::uint32_t controlMask = 4096;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string display;

    // ⌃⌥⌘W.
    static HotKeySpec standard();

    // Display texts compare by canonical equivalence.
    bool operator==(const HotKeySpec& other) const;
};

// All three members are required when decoding.
void to_json(nlohmann::json& j, const HotKeySpec& spec);
void from_json(const nlohmann::json& j, HotKeySpec& spec);

struct SettingsDecodingError {
    std::string message;
    bool operator==(const SettingsDecodingError&) const = default;
};

// The user's preferences. Decoding is tolerant member by member; neither
// direction normalises (the store does).
struct AppSettings {
    bool showMenuBarIcon = false;
    bool hideDockIconInMenuBarMode = false;
    bool launchAtLogin = false;
    bool keepRunningAfterLastWindowClosed = false;
    InspectionMode defaultInspectionMode = InspectionMode::interactive;
    int timedDelaySeconds = 5;
    HighlightColor highlightColor = HighlightColor::kelpforge;
    double highlightThickness = 3.0;
    bool showFloatingInfo = true;
    bool includeSystemWindows = true;
    bool includeTransparentWindows = true;
    bool includeDesktopElements = false;
    RankingPreference rankingPreference = RankingPreference::balanced;
    bool globalShortcutEnabled = false;
    HotKeySpec globalShortcut = HotKeySpec::standard();
    double autoRefreshInterval = 2.0;
    bool showAdvancedProperties = false;
    ReportFormat defaultExportFormat = ReportFormat::markdown;
    bool redactSensitiveData = true;

    static constexpr std::array<int, 3> allowedDelays{3, 5, 10};
    static constexpr std::array<double, 4> allowedRefreshIntervals{1.0, 2.0, 5.0, 10.0};

    // The delay, thickness and refresh interval snapped to allowed values.
    AppSettings normalized() const;
    CandidateFilter candidateFilter() const;

    // Memberwise; a NaN double is unequal to everything, itself included.
    bool operator==(const AppSettings&) const = default;

    // Absent when a double is not finite, which JSON cannot hold.
    std::optional<nlohmann::json> toJson() const;
    // Compact UTF-8 JSON text of toJson().
    std::optional<std::string> encode() const;

    // Fails only when the value is not an object; every member that cannot be
    // read takes its field's default.
    static Result<AppSettings, SettingsDecodingError> fromJson(const nlohmann::json& json);
    // As fromJson, after parsing the bytes; bytes that are not JSON fail.
    static Result<AppSettings, SettingsDecodingError> decode(std::string_view bytes);
};

} // namespace paneprobe
