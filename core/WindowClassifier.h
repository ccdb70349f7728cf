/*
 * Declares the window-level constants, the WindowTraits bit set, what is known of an owner, and
 * the window categories that WindowClassifier produces. traits fills a WindowTraits from a window,
 * its owner and the displays. category reduces that set plus the layer to one WindowCategory,
 * whose raw values are the text used in JSON. WindowTraits is a value type over a single integer,
 * so it can be compared, hashed and combined with bit operators at compile time.
 */
#pragma once

#include "core/PlatformWording.h"

#include "core/Geometry.h"
#include "core/WindowInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// Named window levels.
namespace WindowLevel {
// These are the two lowest levels. isDesktopLevel treats every level up to desktopIcon, this one
// included, as desktop.
inline constexpr std::int64_t desktop = -2147483623;
inline constexpr std::int64_t desktopIcon = -2147483603;
inline constexpr std::int64_t backstopMenu = -20;
// category treats level 0 as the ordinary level for large windows, and traits marks every level
// above it as floating.
inline constexpr std::int64_t normal = 0;
inline constexpr std::int64_t floating = 3;
inline constexpr std::int64_t modalPanel = 8;
inline constexpr std::int64_t utility = 19;
inline constexpr std::int64_t dock = 20;
inline constexpr std::int64_t mainMenu = 24;
inline constexpr std::int64_t status = 25;
inline constexpr std::int64_t popUpMenu = 101;
inline constexpr std::int64_t overlay = 102;
inline constexpr std::int64_t help = 200;
inline constexpr std::int64_t dragging = 500;
inline constexpr std::int64_t screenSaver = 1000;
inline constexpr std::int64_t assistiveTechHigh = 1500;
inline constexpr std::int64_t cursor = 2147483630;

// The level's display name; absent for a level without one.
std::optional<std::string_view> name(std::int64_t level,
                                     const PlatformWording& wording = PlatformWording::linuxDesktop());
// "3 (Floating)" for a named level, "7" otherwise.
std::string describe(std::int64_t level, const PlatformWording& wording = PlatformWording::linuxDesktop());
// At or below the desktop-icon level.
bool isDesktopLevel(std::int64_t level);
} // namespace WindowLevel

// A set of independent window traits over a 64-bit raw value.
struct WindowTraits {
    // Each named trait below occupies one distinct bit of this value; other bits have no name.
    std::int64_t rawValue = 0;

    constexpr WindowTraits() = default;
    constexpr explicit WindowTraits(std::int64_t raw) : rawValue(raw) {}
    // Unions the members, so {small, floating} has raw value 1 | 2 = 3.
    constexpr WindowTraits(std::initializer_list<WindowTraits> members) {
        for (WindowTraits m : members) {
            rawValue |= m.rawValue;
        }
    }

    static const WindowTraits small;
    static const WindowTraits floating;
    static const WindowTraits large;
    static const WindowTraits coversDisplay;
    static const WindowTraits system;
    static const WindowTraits desktop;
    static const WindowTraits transparent;
    static const WindowTraits nearlyTransparent;
    static const WindowTraits backgroundOwner;
    static const WindowTraits untitled;
    static const WindowTraits offScreen;
    static const WindowTraits unusualLevel;

    constexpr bool isEmpty() const { return rawValue == 0; }
    // True when every member of `other` is in this set.
    constexpr bool contains(WindowTraits other) const {
        // For example, the set 3 contains small (3 & 1 == 1) but not large (3 & 4 == 0, not 4).
        // The empty set is contained in every set.
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr void insert(WindowTraits other) { rawValue |= other.rawValue; }
    constexpr void remove(WindowTraits other) { rawValue &= ~other.rawValue; }
    // Unlike remove, this returns a new set and leaves this one as it is.
    constexpr WindowTraits subtracting(WindowTraits other) const {
        return WindowTraits(rawValue & ~other.rawValue);
    }

    constexpr WindowTraits operator|(WindowTraits o) const { return WindowTraits(rawValue | o.rawValue); }
    constexpr WindowTraits operator&(WindowTraits o) const { return WindowTraits(rawValue & o.rawValue); }
    // Symmetric difference: the traits found in exactly one of the two sets.
    constexpr WindowTraits operator^(WindowTraits o) const { return WindowTraits(rawValue ^ o.rawValue); }
    constexpr WindowTraits& operator|=(WindowTraits o) {
        rawValue |= o.rawValue;
        return *this;
    }
    constexpr WindowTraits& operator&=(WindowTraits o) {
        rawValue &= o.rawValue;
        return *this;
    }
    constexpr WindowTraits& operator^=(WindowTraits o) {
        rawValue ^= o.rawValue;
        return *this;
    }

    // Two sets are equal when their raw values are, any unnamed bits included.
    bool operator==(const WindowTraits&) const = default;
};

// These are powers of two from 1 to 2048, so any combination of the twelve traits fits in the low
// 12 bits.
inline constexpr WindowTraits WindowTraits::small{std::int64_t{1}};
inline constexpr WindowTraits WindowTraits::floating{std::int64_t{2}};
inline constexpr WindowTraits WindowTraits::large{std::int64_t{4}};
inline constexpr WindowTraits WindowTraits::coversDisplay{std::int64_t{8}};
inline constexpr WindowTraits WindowTraits::system{std::int64_t{16}};
inline constexpr WindowTraits WindowTraits::desktop{std::int64_t{32}};
inline constexpr WindowTraits WindowTraits::transparent{std::int64_t{64}};
inline constexpr WindowTraits WindowTraits::nearlyTransparent{std::int64_t{128}};
inline constexpr WindowTraits WindowTraits::backgroundOwner{std::int64_t{256}};
inline constexpr WindowTraits WindowTraits::untitled{std::int64_t{512}};
inline constexpr WindowTraits WindowTraits::offScreen{std::int64_t{1024}};
inline constexpr WindowTraits WindowTraits::unusualLevel{std::int64_t{2048}};

// What is known of a window's owner; both false when nothing is known.
struct OwnerTraits {
    // traits honours this only when the window's owner pid is not merely claimed by the window.
    bool isSystem = false;
    bool isBackground = false;

    bool operator==(const OwnerTraits&) const = default;
};

// The order here matches allWindowCategories; category picks one of these by priority, not by this
// order.
enum class WindowCategory { regular, smallWindow, floatingPanel, overlay, system, desktop };

inline constexpr std::array<WindowCategory, 6> allWindowCategories{
    WindowCategory::regular, WindowCategory::smallWindow, WindowCategory::floatingPanel,
    WindowCategory::overlay, WindowCategory::system,      WindowCategory::desktop};

std::string_view rawValue(WindowCategory category);
std::string_view label(WindowCategory category);
// Absent for any text that is not a raw value.
std::optional<WindowCategory> windowCategoryFromRawValue(std::string_view raw);

// Coded by raw value; decoding an unknown text throws.
void to_json(nlohmann::json& j, WindowCategory category);
void from_json(const nlohmann::json& j, WindowCategory& category);

namespace WindowClassifier {
// A window is small only when both sides are at most 200 and its area is at most 40000.
inline constexpr double smallSide = 200;
inline constexpr double smallArea = 40000;

WindowTraits traits(const WindowInfo& window, const OwnerTraits& owner,
                    const std::vector<DisplayInfo>& displays);
// The result depends only on the trait set and the layer.
WindowCategory category(WindowTraits traits, std::int64_t layer);
} // namespace WindowClassifier

} // namespace paneprobe

// Hashes the raw value, which matches the defaulted equality.
template <> struct std::hash<paneprobe::WindowTraits> {
    std::size_t operator()(paneprobe::WindowTraits traits) const noexcept {
        return std::hash<std::int64_t>{}(traits.rawValue);
    }
};
