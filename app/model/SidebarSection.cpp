/*
 * Maps each sidebar section to its stored raw name, its title and its symbol name, and parses a
 * raw name back. Each switch falls through to a fallback only for a value outside the enumerators.
 */
#include "app/model/SidebarSection.h"

namespace paneprobe {

// A value outside the enumerators reads as "inspect", so parsing any result of rawValue yields a
// section.
std::string_view rawValue(SidebarSection section) {
    switch (section) {
    case SidebarSection::inspect:
        return "inspect";
    case SidebarSection::windows:
        return "windows";
    case SidebarSection::processes:
        return "processes";
    case SidebarSection::settings:
        return "settings";
    case SidebarSection::about:
        return "about";
    }
    return "inspect";
}

std::optional<SidebarSection> sidebarSectionFromRawValue(std::string_view raw) {
    // A linear search over the five sections that returns the first whose raw name equals the
    // text.
    for (SidebarSection section : allSidebarSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

std::string_view title(SidebarSection section) {
    switch (section) {
    case SidebarSection::inspect:
        return "Inspect Window";
    case SidebarSection::windows:
        return "All Windows";
    case SidebarSection::processes:
        return "Applications & Processes";
    case SidebarSection::settings:
        return "Settings";
    case SidebarSection::about:
        return "About";
    }
    // Titles and symbols of out-of-range values are empty.
    return "";
}

std::string_view systemImage(SidebarSection section) {
    switch (section) {
    case SidebarSection::inspect:
        return "scope";
    case SidebarSection::windows:
        return "macwindow.on.rectangle";
    case SidebarSection::processes:
        return "app.badge";
    case SidebarSection::settings:
        return "gearshape";
    case SidebarSection::about:
        return "info.circle";
    }
    return "";
}

} // namespace paneprobe
