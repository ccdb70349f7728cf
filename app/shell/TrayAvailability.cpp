/*
 * Decides whether a tray host that can show the icon is running. When a test has set a probe, that
 * probe alone answers. Otherwise the answer comes from the XEmbed tray and StatusNotifier host
 * checks. Once iconWillBeCreated has recorded which kind of host existed, only that kind counts.
 * TrayHosts forwards the change signals of both sources as one signal.
 */
#include "app/shell/TrayAvailability.h"

#include "platform/desktop/StatusNotifierHosts.h"
#include "platform/desktop/SystemTray.h"

#include <optional>

namespace paneprobe {

namespace TrayAvailability {

namespace {

// Function-local static, created on first use; it stays empty until setProbe gives it a function.
std::function<bool()>& probe() {
    static std::function<bool()> current;
    return current;
}

// Whether Qt's tray icons use the StatusNotifier protocol, once decided.
std::optional<bool>& qtUsesStatusNotifier() {
    static std::optional<bool> choice;
    return choice;
}

} // namespace

// Before the first icon, either kind of host gives true. Once StatusNotifier is recorded as true,
// an XEmbed tray alone gives false.
bool isAvailable() {
    if (probe())
        return probe()();
    const bool xembed = SystemTray::shared().hasHost();
    const bool statusNotifier = StatusNotifierHosts::shared().hasHost();
    if (!qtUsesStatusNotifier())
        return xembed || statusNotifier;
    return *qtUsesStatusNotifier() ? statusNotifier : xembed;
}

// Only the first call records anything; later calls keep that answer even if hosts come or go.
void iconWillBeCreated() {
    if (!qtUsesStatusNotifier())
        qtUsesStatusNotifier() = StatusNotifierHosts::shared().hasHost();
}

void setProbe(std::function<bool()> replacement) {
    probe() = std::move(replacement);
}

} // namespace TrayAvailability

TrayHosts& TrayHosts::shared() {
    // Kept for the whole process.
    static TrayHosts* hosts = new TrayHosts;
    return *hosts;
}

TrayHosts::TrayHosts() {
    connect(&SystemTray::shared(), &SystemTray::changed, this, &TrayHosts::changed);
    connect(&StatusNotifierHosts::shared(), &StatusNotifierHosts::changed, this, &TrayHosts::changed);
}

} // namespace paneprobe
