#include "app/shell/TrayAvailability.h"

#include <QSystemTrayIcon>

namespace paneprobe::TrayAvailability {

namespace {

std::function<bool()>& probe() {
    static std::function<bool()> current;
    return current;
}

} // namespace

bool isAvailable() {
    return probe() ? probe()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void setProbe(std::function<bool()> replacement) {
    probe() = std::move(replacement);
}

} // namespace paneprobe::TrayAvailability
