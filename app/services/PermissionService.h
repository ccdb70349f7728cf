#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace paneprobe {

// The two optional permissions. X11 asks for neither: every client may read
// every window's title and close windows through the window manager, so
// both count as granted and a request opens nothing.
struct PermissionService {
    enum class Kind { screenRecording, accessibility };
    static constexpr std::array<Kind, 2> allCases{Kind::screenRecording, Kind::accessibility};

    static constexpr std::string_view screenRecordingSettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    static constexpr std::string_view accessibilitySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    // The case name.
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kind(std::string_view rawValue);

    // Tests the permission without asking the user.
    static bool isGranted(Kind kind);
    // Asks for the permission and opens its settings pane when it is missing.
    static void request(Kind kind);
    static std::string_view settingsURL(Kind kind);
};

} // namespace paneprobe
