#include "app/browsers/WindowFlash.h"

namespace paneprobe {

void flashWindow(const WindowInfo&, const std::string&, const QIcon&, const AppSettings&, double) {}

} // namespace paneprobe
