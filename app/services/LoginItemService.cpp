/*
 * Maps the XDG autostart entry's status onto the login item states. It registers or removes the
 * entry only when the current status differs from the one asked for.
 */
#include "app/services/LoginItemService.h"

#include "app/services/Wording.h"

#include "platform/desktop/Autostart.h"

#include <QCoreApplication>

namespace paneprobe {

LoginItemService::State LoginItemService::state() {
    switch (Autostart::status()) {
    case Autostart::Status::enabled:
        return State::enabled();
    case Autostart::Status::requiresApproval:
        return State::requiresApproval();
    case Autostart::Status::notFound:
        return State::unavailable(Wording::table().loginItemUnavailable);
    case Autostart::Status::notRegistered:
        // notRegistered, and any status value not listed, reports disabled.
        break;
    }
    return State::disabled();
}

std::optional<std::string> LoginItemService::set(bool enabled) {
    const Autostart::Status status = Autostart::status();
    // Already in the asked-for state: no call is made and no failure is returned; otherwise the
    // register or unregister result is passed on.
    if (enabled)
        return status == Autostart::Status::enabled ? std::nullopt : Autostart::registerEntry();
    return status == Autostart::Status::notRegistered ? std::nullopt : Autostart::unregisterEntry();
}

bool LoginItemService::launchedAtLogin() {
    // Without an application object there are no arguments to read, so the launch does not count
    // as a login launch.
    return QCoreApplication::instance() && Autostart::launchedAtLogin(QCoreApplication::arguments());
}

} // namespace paneprobe
