/*
 * Maps the inspection-mode and highlight-colour enums to the raw strings stored in settings and
 * the labels shown to users, and moves AppSettings to and from JSON. Writing goes through toJson,
 * which refuses non-finite doubles, and then encode, which serialises the result. Reading goes
 * through decode, which parses bytes, and then fromJson, which reads each member on its own so
 * that one bad value costs only that setting. Neither reader range-checks values: normalized() is
 * the separate step that pulls delay, thickness and refresh interval back into their allowed sets.
 */
#include "core/AppSettings.h"

#include "core/EnumTable.h"
#include "core/JsonNumbers.h"
#include "core/PlatformWording.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <cmath>

namespace paneprobe {

using nlohmann::json;

namespace {

// The raw strings are what toJson writes and fromJson accepts, so renaming one makes settings
// saved under the old name fall back to the default.
constexpr std::array<EnumNames<InspectionMode>, 2> inspectionModeNames{{
    {InspectionMode::interactive, "interactive", "Point and click"},
    {InspectionMode::timed, "timed", "Timed capture"},
}};

constexpr std::array<EnumNames<HighlightColor>, 6> highlightColorNames{{
    {HighlightColor::kelpforge, "kelpforge", "Kelpforge violet"},
    {HighlightColor::systemAccent, "systemAccent", "System accent colour"},
    {HighlightColor::red, "red", "Red"},
    {HighlightColor::orange, "orange", "Orange"},
    {HighlightColor::green, "green", "Green"},
    {HighlightColor::blue, "blue", "Blue"},
}};

} // namespace

std::string_view rawValue(InspectionMode mode) {
    return rowOf(inspectionModeNames, mode).raw;
}

std::string_view label(InspectionMode mode) {
    return rowOf(inspectionModeNames, mode).label;
}

std::optional<InspectionMode> inspectionModeFromRawValue(std::string_view raw) {
    return valueOfRaw(inspectionModeNames, raw);
}

std::string_view rawValue(HighlightColor color) {
    return rowOf(highlightColorNames, color).raw;
}

std::string_view label(HighlightColor color) {
    return rowOf(highlightColorNames, color).label;
}

std::optional<HighlightColor> highlightColorFromRawValue(std::string_view raw) {
    return valueOfRaw(highlightColorNames, raw);
}

HotKeySpec HotKeySpec::standard() {
    // Stored shortcuts are written in the original platform's glyphs.
    const auto& glyphs = *PlatformWording::macOS().modifierGlyphs;
    // The display text is the control, option and command glyphs in that order, followed by "W";
    // the modifier mask carries the same three bits.
    return HotKeySpec{13, controlMask | optionMask | commandMask,
                      glyphs.control + glyphs.option + glyphs.command + "W"};
}

// keyCode and modifiers must match exactly, but the display texts are compared through textEqual
// rather than ==.
bool HotKeySpec::operator==(const HotKeySpec& other) const {
    if (keyCode != other.keyCode || modifiers != other.modifiers)
        return false;
    return textEqual(display, other.display);
}

void to_json(json& j, const HotKeySpec& spec) {
    j = json{{"keyCode", spec.keyCode}, {"modifiers", spec.modifiers}, {"display", spec.display}};
}

void from_json(const json& j, HotKeySpec& spec) {
    // Decoding into a temporary means a throw from at() partway through leaves spec unchanged, so
    // readMember keeps the default shortcut.
    HotKeySpec decoded;
    decoded.keyCode = checkedJsonInteger<std::uint32_t>(j.at("keyCode"));
    decoded.modifiers = checkedJsonInteger<std::uint32_t>(j.at("modifiers"));
    decoded.display = j.at("display").get<std::string>();
    spec = std::move(decoded);
}

AppSettings AppSettings::normalized() const {
    AppSettings result = *this;
    // A delay that is not in allowedDelays resets to 5 instead of moving to the nearest allowed
    // value.
    if (std::find(allowedDelays.begin(), allowedDelays.end(), timedDelaySeconds) == allowedDelays.end()) {
        result.timedDelaySeconds = 5;
    }
    // A NaN or infinite thickness first becomes 3.0, and the clamp then bounds the result, so 12
    // gives 8.0 and 0.5 gives 1.0.
    double thickness = std::isfinite(highlightThickness) ? highlightThickness : 3.0;
    result.highlightThickness = std::clamp(thickness, 1.0, 8.0);
    // A NaN matches no allowed value, so it falls back as well.
    if (std::find(allowedRefreshIntervals.begin(), allowedRefreshIntervals.end(), autoRefreshInterval) ==
        allowedRefreshIntervals.end()) {
        result.autoRefreshInterval = 2.0;
    }
    return result;
}

CandidateFilter AppSettings::candidateFilter() const {
    return CandidateFilter{includeSystemWindows, includeTransparentWindows, includeDesktopElements};
}

std::optional<json> AppSettings::toJson() const {
    // Non-finite doubles are refused rather than written, so the caller gets no JSON at all for
    // such settings.
    if (!std::isfinite(highlightThickness) || !std::isfinite(autoRefreshInterval))
        return std::nullopt;
    json j = json::object();
    j["showMenuBarIcon"] = showMenuBarIcon;
    j["hideDockIconInMenuBarMode"] = hideDockIconInMenuBarMode;
    j["launchAtLogin"] = launchAtLogin;
    j["keepRunningAfterLastWindowClosed"] = keepRunningAfterLastWindowClosed;
    j["defaultInspectionMode"] = rawValue(defaultInspectionMode);
    j["timedDelaySeconds"] = timedDelaySeconds;
    j["highlightColor"] = rawValue(highlightColor);
    j["highlightThickness"] = highlightThickness;
    j["showFloatingInfo"] = showFloatingInfo;
    j["includeSystemWindows"] = includeSystemWindows;
    j["includeTransparentWindows"] = includeTransparentWindows;
    j["includeDesktopElements"] = includeDesktopElements;
    j["rankingPreference"] = rawValue(rankingPreference);
    j["globalShortcutEnabled"] = globalShortcutEnabled;
    j["globalShortcut"] = globalShortcut;
    j["autoRefreshInterval"] = autoRefreshInterval;
    j["showAdvancedProperties"] = showAdvancedProperties;
    j["defaultExportFormat"] = rawValue(defaultExportFormat);
    j["redactSensitiveData"] = redactSensitiveData;
    return j;
}

std::optional<std::string> AppSettings::encode() const {
    auto j = toJson();
    if (!j)
        return std::nullopt;
    // A display text that is not valid UTF-8 is repaired rather than losing
    // every other setting.
    return j->dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// Sets the field from the member when the member can be read; anything else
// (absent, null, wrong kind, out of range, unknown raw value) leaves the
// field's default in place.
template <class T, class Read> void readMember(const json& object, const char* name, T& field, Read read) {
    auto it = object.find(name);
    // A member that is explicitly null counts the same as an absent one.
    if (it == object.end() || it->is_null())
        return;
    // json exceptions thrown by a reader, for example from HotKeySpec's from_json, are swallowed
    // so that only this field keeps its default.
    try {
        if (std::optional<T> value = read(*it))
            field = std::move(*value);
    } catch (const json::exception&) {
    }
}

std::optional<bool> readBool(const json& j) {
    // Only real booleans are accepted; 0 or 1 leaves the default in place.
    return j.is_boolean() ? std::optional(j.get<bool>()) : std::nullopt;
}

std::optional<int> readInt(const json& j) {
    return checkedJsonInteger<int>(j);
}

std::optional<double> readDouble(const json& j) {
    // Integers count as numbers too, so a stored 3 is read as 3.0.
    return j.is_number() ? std::optional(j.get<double>()) : std::nullopt;
}

template <class E, class FromRaw> auto readEnum(FromRaw fromRaw) {
    return [fromRaw](const json& j) -> std::optional<E> {
        // A non-string is rejected before the raw-value lookup is reached.
        if (!j.is_string())
            return std::nullopt;
        return fromRaw(j.get_ref<const std::string&>());
    };
}

std::optional<HotKeySpec> readHotKey(const json& j) {
    // A non-object is rejected here; an object missing a key makes from_json throw, and readMember
    // catches that.
    if (!j.is_object())
        return std::nullopt;
    return j.get<HotKeySpec>();
}

} // namespace

Result<AppSettings, SettingsDecodingError> AppSettings::fromJson(const json& j) {
    // A top-level value that is not an object is the only failure; inside an object, every bad
    // member falls back on its own.
    if (!j.is_object()) {
        return Result<AppSettings, SettingsDecodingError>::failure(
            {std::string("settings must be a JSON object, but the value is ") + j.type_name()});
    }
    // Starts from default-constructed settings, so a member that is missing or unreadable keeps
    // that default.
    AppSettings s;
    readMember(j, "showMenuBarIcon", s.showMenuBarIcon, readBool);
    readMember(j, "hideDockIconInMenuBarMode", s.hideDockIconInMenuBarMode, readBool);
    readMember(j, "launchAtLogin", s.launchAtLogin, readBool);
    readMember(j, "keepRunningAfterLastWindowClosed", s.keepRunningAfterLastWindowClosed, readBool);
    readMember(j, "defaultInspectionMode", s.defaultInspectionMode,
               readEnum<InspectionMode>(inspectionModeFromRawValue));
    // This read does no range check, so a delay of 7 survives until normalized() turns it into 5.
    readMember(j, "timedDelaySeconds", s.timedDelaySeconds, readInt);
    readMember(j, "highlightColor", s.highlightColor, readEnum<HighlightColor>(highlightColorFromRawValue));
    readMember(j, "highlightThickness", s.highlightThickness, readDouble);
    readMember(j, "showFloatingInfo", s.showFloatingInfo, readBool);
    readMember(j, "includeSystemWindows", s.includeSystemWindows, readBool);
    readMember(j, "includeTransparentWindows", s.includeTransparentWindows, readBool);
    readMember(j, "includeDesktopElements", s.includeDesktopElements, readBool);
    readMember(j, "rankingPreference", s.rankingPreference,
               readEnum<RankingPreference>(rankingPreferenceFromRawValue));
    readMember(j, "globalShortcutEnabled", s.globalShortcutEnabled, readBool);
    readMember(j, "globalShortcut", s.globalShortcut, readHotKey);
    readMember(j, "autoRefreshInterval", s.autoRefreshInterval, readDouble);
    readMember(j, "showAdvancedProperties", s.showAdvancedProperties, readBool);
    readMember(j, "defaultExportFormat", s.defaultExportFormat,
               readEnum<ReportFormat>(reportFormatFromRawValue));
    readMember(j, "redactSensitiveData", s.redactSensitiveData, readBool);
    return s;
}

Result<AppSettings, SettingsDecodingError> AppSettings::decode(std::string_view bytes) {
    json j;
    try {
        // Malformed input becomes a failure carrying the library's error message, and no exception
        // leaves this function.
        j = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& error) {
        return Result<AppSettings, SettingsDecodingError>::failure({error.what()});
    }
    // Well-formed JSON that is not an object, such as [], still fails, this time in fromJson.
    return fromJson(j);
}

} // namespace paneprobe
