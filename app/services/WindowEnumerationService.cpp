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

    std::vector<Dictionary> entries;
    entries.reserve(list.size());
    for (const Value& value : list) {
        const Dictionary* entry = value.dictionary();
        if (!entry) {
            return {};
        }
        entries.push_back(*entry);
    }
    std::vector<WindowInfo> records = WindowInfoParser::parseList(entries);
    const std::int32_t self = ::getpid();
    std::erase_if(records, [self](const WindowInfo& window) { return window.ownerPID == self; });
    return records;
}

} // namespace paneprobe::WindowEnumerationService
