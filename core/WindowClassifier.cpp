#include "core/WindowClassifier.h"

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
    return level <= desktopIcon;
}

} // namespace WindowLevel

std::string_view rawValue(WindowCategory category) {
    switch (category) {
    case WindowCategory::regular:
        return "regular";
    case WindowCategory::smallWindow:
        return "smallWindow";
    case WindowCategory::floatingPanel:
        return "floatingPanel";
    case WindowCategory::overlay:
        return "overlay";
    case WindowCategory::system:
        return "system";
    case WindowCategory::desktop:
        return "desktop";
    }
    return "regular";
}

std::string_view label(WindowCategory category) {
    switch (category) {
    case WindowCategory::regular:
        return "Application window";
    case WindowCategory::smallWindow:
        return "Small window";
    case WindowCategory::floatingPanel:
        return "Floating window";
    case WindowCategory::overlay:
        return "Large overlay";
    case WindowCategory::system:
        return "System window";
    case WindowCategory::desktop:
        return "Desktop element";
    }
    return "Application window";
}

std::optional<WindowCategory> windowCategoryFromRawValue(std::string_view raw) {
    for (WindowCategory c : allWindowCategories) {
        if (rawValue(c) == raw) {
            return c;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, WindowCategory category) {
    j = std::string(rawValue(category));
}

void from_json(const nlohmann::json& j, WindowCategory& category) {
    auto parsed = windowCategoryFromRawValue(j.get<std::string>());
    if (!parsed) {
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

    if (width <= smallSide && height <= smallSide && area <= smallArea) {
        t.insert(WindowTraits::small);
    }
    bool desktop = WindowLevel::isDesktopLevel(window.layer);
    if (desktop) {
        t.insert(WindowTraits::desktop);
    } else if (window.layer > 0) {
        t.insert(WindowTraits::floating);
    }
    if (!WindowLevel::name(window.layer)) {
        t.insert(WindowTraits::unusualLevel);
    }

    if (auto index = Geometry::displayIndexFor(bounds, displays)) {
        const Rect& frame = displays[*index].frame;
        double frameArea = frame.width() * frame.height();
        Rect overlap = frame.intersection(bounds);
        if (frameArea > 0 && !overlap.isNull()) {
            double share = overlap.width() * overlap.height() / frameArea;
            if (share >= 0.8) {
                t.insert(WindowTraits::large);
            }
            if (share >= 0.98) {
                t.insert(WindowTraits::coversDisplay);
            }
        }
    }

    if (owner.isSystem) {
        t.insert(WindowTraits::system);
    }
    if (owner.isBackground) {
        t.insert(WindowTraits::backgroundOwner);
    }
    if (window.alpha <= 0) {
        t.insert(WindowTraits::transparent);
    } else if (window.alpha < 0.1) {
        t.insert(WindowTraits::nearlyTransparent);
    }
    if (!window.displayTitle()) {
        t.insert(WindowTraits::untitled);
    }
    if (!window.isOnScreen) {
        t.insert(WindowTraits::offScreen);
    }
    return t;
}

WindowCategory category(WindowTraits traits, std::int64_t layer) {
    if (traits.contains(WindowTraits::desktop)) {
        return WindowCategory::desktop;
    }
    if (traits.contains(WindowTraits::system)) {
        return WindowCategory::system;
    }
    WindowTraits overlayHints{WindowTraits::transparent, WindowTraits::nearlyTransparent,
                              WindowTraits::backgroundOwner};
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
