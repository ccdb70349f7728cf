/*
 * Checks PermissionService's two kinds in allCases order, raw strings that map back to their
 * kinds, the settings link for each kind, and that isGranted reports every kind as granted.
 */
#include "app/services/PermissionService.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using Kind = PermissionService::Kind;

TEST(PermissionService, KindsInCaseOrderWithTheirRawValues) {
    ASSERT_EQ(PermissionService::allCases, (std::array<Kind, 2>{Kind::screenRecording, Kind::accessibility}));
    EXPECT_EQ(PermissionService::rawValue(Kind::screenRecording), "screenRecording");
    EXPECT_EQ(PermissionService::rawValue(Kind::accessibility), "accessibility");
    for (Kind kind : PermissionService::allCases)
        EXPECT_EQ(PermissionService::kind(PermissionService::rawValue(kind)), kind);
    // Lookup by raw value is case-sensitive; a different capitalization gives nullopt.
    EXPECT_EQ(PermissionService::kind("ScreenRecording"), std::nullopt);
}

TEST(PermissionService, SettingsLinks) {
    EXPECT_EQ(PermissionService::settingsURL(Kind::accessibility),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    EXPECT_EQ(PermissionService::settingsURL(Kind::screenRecording),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

// X11 needs neither permission.
TEST(PermissionService, BothAreGranted) {
    // Runs over allCases, so a kind added to that array is also required to report as granted.
    for (Kind kind : PermissionService::allCases)
        EXPECT_TRUE(PermissionService::isGranted(kind)) << PermissionService::rawValue(kind);
}

} // namespace
} // namespace paneprobe
