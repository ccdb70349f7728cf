#include "app/services/WindowEnumerationService.h"

#include "core/WindowInfoParser.h"
#include "platform/WindowServer.h"

#include <unistd.h>

#include <algorithm>

namespace paneprobe::WindowEnumerationService {

std::vector<WindowInfo> windows(Scope scope, bool includeDesktop) {
    using namespace WindowServer;
    std::uint32_t options = scope == Scope::onScreen ? kCGWindowListOptionOnScreenOnly : kCGWindowListOptionAll;
    if (!includeDesktop) {
        options |= kCGWindowListExcludeDesktopElements;
    }
    const Array list = copyWindowInfo(options, kCGNullWindowID);

    // Anything but a list of dictionaries counts as no list. Parsed in place:
    // copying every dictionary first would cost as much as the parse.
    const bool allDictionaries =
        std::all_of(list.begin(), list.end(), [](const Value& value) { return value.dictionary() != nullptr; });
    if (!allDictionaries) {
        return {};
    }
    std::vector<WindowInfo> records = WindowInfoParser::parseList(list);
    const std::int32_t self = ::getpid();
    std::erase_if(records, [self](const WindowInfo& window) { return window.ownerPID == self; });
    return records;
}

} // namespace paneprobe::WindowEnumerationService
