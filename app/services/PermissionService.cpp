/*
 * Converts permission kinds to and from their case names and tests them. Screen recording always
 * counts as granted. Accessibility depends on Accessibility::isProcessTrusted. A request opens the
 * kind's settings URL through the desktop services only when the test fails.
 */
#include "app/services/PermissionService.h"

#include "platform/x11/Accessibility.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace paneprobe {

std::string_view PermissionService::rawValue(Kind kind) {
    switch (kind) {
    case Kind::screenRecording:
        return "screenRecording";
    case Kind::accessibility:
        return "accessibility";
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

std::optional<PermissionService::Kind> PermissionService::kind(std::string_view rawValue) {
    // A linear scan over allCases; an unknown or empty name gives none.
    for (Kind kind : allCases) {
        if (PermissionService::rawValue(kind) == rawValue)
            return kind;
    }
    return std::nullopt;
}

bool PermissionService::isGranted(Kind kind) {
    switch (kind) {
    case Kind::screenRecording:
        return true; // the X server reports every title to every client
    case Kind::accessibility:
        return Accessibility::isProcessTrusted();
    }
    return false;
}

void PermissionService::request(Kind kind) {
    // A granted permission opens nothing, so under X11 screen recording never opens a URL.
    if (isGranted(kind))
        return;
    const std::string_view url = settingsURL(kind);
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

std::string_view PermissionService::settingsURL(Kind kind) {
    return kind == Kind::accessibility ? accessibilitySettingsURL : screenRecordingSettingsURL;
}

} // namespace paneprobe
