#include "app/services/WindowEnumerationService.h"

#include "core/WindowInfoParser.h"
#include "platform/ThisProcess.h"
#include "platform/applications/WindowServer.h"
#include "platform/x11/OwnWindows.h"

#include <algorithm>
#include <cstdlib>

namespace paneprobe::WindowEnumerationService {

namespace {

// A read leaves tens of thousands of small blocks freed (the dictionaries),
// and the allocator sorts such blocks on its next larger request, which would
// otherwise be the caller's (the ranking right after a read took ten times
// its own time). Making that request here lets the read pay for its own.
void settleFreedBlocks() {
    void* volatile block = std::malloc(4096);
    std::free(block);
}

std::vector<WindowInfo> parsedWindows(std::uint32_t options) {
    const Array list = WindowServer::copyWindowInfo(options, WindowServer::kCGNullWindowID);

    // Anything but a list of dictionaries counts as no list. Parsed in place:
    // copying every dictionary first would cost as much as the parse.
    const bool allDictionaries = std::all_of(
        list.begin(), list.end(), [](const Value& value) { return value.dictionary() != nullptr; });
    if (!allDictionaries) {
        return {};
    }
    return WindowInfoParser::parseList(list);
}

} // namespace

std::vector<WindowInfo> windows(Scope scope, bool includeDesktop) {
    using namespace WindowServer;
    std::uint32_t options =
        scope == Scope::onScreen ? kCGWindowListOptionOnScreenOnly : kCGWindowListOptionAll;
    if (!includeDesktop) {
        options |= kCGWindowListExcludeDesktopElements;
    }
    std::vector<WindowInfo> records = parsedWindows(options);
    settleFreedBlocks();
    const std::int32_t self = ThisProcess::pid();
    // By pid, and by our connections' resource-ID base where the server
    // reports our pid in another process space.
    std::erase_if(records, [self](const WindowInfo& window) {
        return window.ownerPID == self || OwnWindows::contains(window.id);
    });
    // Numbered after our own windows are gone: a menu or tooltip of ours that
    // opens in front must not change the record of every other window.
    std::int64_t stackIndex = 0;
    for (WindowInfo& record : records)
        record.stackIndex = stackIndex++;
    return records;
}

} // namespace paneprobe::WindowEnumerationService
