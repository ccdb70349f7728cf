/*
 * Names window levels, converts window categories to and from their raw text, and classifies
 * windows. traits reads one WindowInfo, what is known of its owner and the display list, and sets
 * one bit per observation. category then turns such a set and the window's layer into a single
 * category by checking the bits in a fixed priority order. The category name table feeds rawValue,
 * label, windowCategoryFromRawValue and the JSON coders.
 */
#include "core/WindowClassifier.h"

#include "core/EnumTable.h"

#include <nlohmann/json.hpp>

namespace paneprobe {

namespace WindowLevel {

std::optional<std::string_view> name(std::int64_t level, const PlatformWording& wording) {
    switch (level) {
    case desktop:
        return "Desktop";
    case desktopIcon:
        return "Desktop icons";
    case backstopMenu:
        return "Backstop menu";
    case normal:
        return "Normal";
    case floating:
        return "Floating";
    case modalPanel:
        return "Modal panel";
    case utility:
        return "Utility";
    case dock:
        // The dock level's name comes from the caller's wording rather than from a fixed text.
        return wording.panelLayer;
    case mainMenu:
        return "Main menu";
    case status:
        return "Status";
    case popUpMenu:
        return "Pop-up menu";
    case overlay:
        return "Overlay";
    case help:
        return "Help";
    case dragging:
        return "Dragging";
    case screenSaver:
        return "Screen saver";
    case assistiveTechHigh:
        return "Assistive technology";
    case cursor:
        return "Cursor";
    default:
        return std::nullopt;
    }
}

std::string describe(std::int64_t level, const PlatformWording& wording) {
    std::string text = std::to_string(level);
    if (auto n = name(level, wording)) {
        text += " (";
        text += *n;
        text += ")";
    }
    return text;
}

bool isDesktopLevel(std::int64_t level) {
    // This covers the desktop level too, since it lies below desktopIcon.
    return level <= desktopIcon;
}

} // namespace WindowLevel

namespace {

// One row per category, holding the raw value used in JSON and the label shown to users.
constexpr std::array<EnumNames<WindowCategory>, 6> windowCategoryNames{{
    {WindowCategory::regular, "regular", "Application window"},
    {WindowCategory::smallWindow, "smallWindow", "Small window"},
    {WindowCategory::floatingPanel, "floatingPanel", "Floating window"},
    {WindowCategory::overlay, "overlay", "Large overlay"},
    {WindowCategory::system, "system", "System window"},
    {WindowCategory::desktop, "desktop", "Desktop element"},
}};

} // namespace

std::string_view rawValue(WindowCategory category) {
    return rowOf(windowCategoryNames, category).raw;
}

std::string_view label(WindowCategory category) {
    return rowOf(windowCategoryNames, category).label;
}

std::optional<WindowCategory> windowCategoryFromRawValue(std::string_view raw) {
    return valueOfRaw(windowCategoryNames, raw);
}

void to_json(nlohmann::json& j, WindowCategory category) {
    j = std::string(rawValue(category));
}

void from_json(const nlohmann::json& j, WindowCategory& category) {
    auto parsed = windowCategoryFromRawValue(j.get<std::string>());
    if (!parsed) {
        // category is assigned only after a successful parse, so a throw leaves it unchanged.
        throw nlohmann::json::other_error::create(501, "unknown window category", &j);
    }
    category = *parsed;
}

namespace WindowClassifier {

WindowTraits traits(const WindowInfo& window, const OwnerTraits& owner,
                    const std::vector<DisplayInfo>& displays) {
    WindowTraits t;
    const Rect& bounds = window.bounds;
    double width = bounds.width();
    double height = bounds.height();
    double area = window.area();

    // Both sides must be within smallSide. NaN sides fail every comparison, so such a window is
    // never small.
    if (width <= smallSide && height <= smallSide && area <= smallArea) {
        t.insert(WindowTraits::small);
    }
    bool desktop = WindowLevel::isDesktopLevel(window.layer);
    if (desktop) {
        t.insert(WindowTraits::desktop);
    } else if (window.layer > 0) {
        t.insert(WindowTraits::floating);
    }
    // This uses the default wording. Only presence matters here, so the dock level counts as named
    // whatever its name text is.
    if (!WindowLevel::name(window.layer)) {
        t.insert(WindowTraits::unusualLevel);
    }

    if (auto index = Geometry::displayIndexFor(bounds, displays)) {
        const Rect& frame = displays[*index].frame;
        double frameArea = frame.width() * frame.height();
        Rect overlap = frame.intersection(bounds);
        if (frameArea > 0 && !overlap.isNull()) {
            // Share of the display covered. For example, a 1920×1055 window on a 1920×1080 display
            // gives 2025600/2073600 ≈ 0.977, so it is large but not coversDisplay. coversDisplay
            // always comes with large.
            double share = overlap.width() * overlap.height() / frameArea;
            if (share >= 0.8) {
                t.insert(WindowTraits::large);
            }
            if (share >= 0.98) {
                t.insert(WindowTraits::coversDisplay);
            }
        }
    }

    // A pid the window only claims names no known owner: nothing is said
    // of it.
    if (owner.isSystem && !window.ownerPIDClaimed) {
        t.insert(WindowTraits::system);
    }
    if (owner.isBackground && !window.ownerPIDClaimed) {
        t.insert(WindowTraits::backgroundOwner);
    }
    // A NaN alpha fails both tests and gets neither transparency trait.
    if (window.alpha <= 0) {
        t.insert(WindowTraits::transparent);
    } else if (window.alpha < 0.1) {
        t.insert(WindowTraits::nearlyTransparent);
    }
    // The title is absent both when there is none and when it holds only white space.
    if (!window.displayTitle()) {
        t.insert(WindowTraits::untitled);
    }
    if (!window.isOnScreen) {
        t.insert(WindowTraits::offScreen);
    }
    return t;
}

WindowCategory category(WindowTraits traits, std::int64_t layer) {
    // The order sets priority: desktop beats system, which beats overlay, floating panel and
    // small.
    if (traits.contains(WindowTraits::desktop)) {
        return WindowCategory::desktop;
    }
    if (traits.contains(WindowTraits::system)) {
        return WindowCategory::system;
    }
    WindowTraits overlayHints{WindowTraits::transparent, WindowTraits::nearlyTransparent,
                              WindowTraits::backgroundOwner};
    // A large window is an overlay when it sits off level 0, looks see-through, or belongs to a
    // background owner. A large opaque window at level 0 from an ordinary owner falls through and,
    // unless it is floating or small, is regular.
    if (traits.contains(WindowTraits::large) && (layer != 0 || !(traits & overlayHints).isEmpty())) {
        return WindowCategory::overlay;
    }
    if (traits.contains(WindowTraits::floating)) {
        return WindowCategory::floatingPanel;
    }
    if (traits.contains(WindowTraits::small)) {
        return WindowCategory::smallWindow;
    }
    return WindowCategory::regular;
}

} // namespace WindowClassifier

} // namespace paneprobe
