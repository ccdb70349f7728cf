#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace paneprobe {

// The sections of the main window's sidebar, in sidebar order.
enum class SidebarSection { inspect, windows, processes, settings, about };

inline constexpr std::array<SidebarSection, 5> allSidebarSections{
    SidebarSection::inspect, SidebarSection::windows, SidebarSection::processes, SidebarSection::settings,
    SidebarSection::about};

// The case name, which is also the stored and identifying form.
std::string_view rawValue(SidebarSection section);
// Exact and case-sensitive; absent for any other text.
std::optional<SidebarSection> sidebarSectionFromRawValue(std::string_view raw);
std::string_view title(SidebarSection section);
// The symbol shown beside the title.
std::string_view systemImage(SidebarSection section);

} // namespace paneprobe
