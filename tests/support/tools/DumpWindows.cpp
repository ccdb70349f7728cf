// Prints every field of every window the platform layer reports, one line
// each, so that two builds can be compared on the same X session: the window
// list with options 0, 1 and 16, each window alone (option 8), and the
// managed client windows.
//   paneprobe-dump-windows
#include "platform/applications/WindowServer.h"
#include "platform/x11/X11Clients.h"

#include <cstdio>
#include <string>

namespace {

using namespace paneprobe;
namespace Key = WindowInfoParser::Key;

// Declared ahead because the dictionary and value overloads call each other.
std::string show(const Value& value);

// Keys follow the dictionary's iteration order, and each pair ends in ';', the last one included:
// a single text entry prints as {a="x";}.
std::string show(const Dictionary& dictionary) {
    std::string out = "{";
    for (const auto& [key, value] : dictionary) {
        out += key + "=" + show(value) + ";";
    }
    return out + "}";
}

std::string show(const Value& value) {
    if (const auto* text = value.text()) {
        return "\"" + *text + "\"";
    }
    if (const auto* number = value.number()) {
        char buffer[64];
        // Seventeen significant digits print enough to tell any two doubles apart, so two builds'
        // numbers compare exactly.
        std::snprintf(buffer, sizeof buffer, "%.17g", number->doubleValue());
        return buffer;
    }
    if (const auto* dictionary = value.dictionary()) {
        return show(*dictionary);
    }
    if (const auto* array = value.array()) {
        std::string out = "[";
        for (const Value& item : *array) {
            out += show(item) + ",";
        }
        return out + "]";
    }
    // A value of any other kind prints as "?".
    return "?";
}

// Each entry is printed on its own line after the label, so output can be filtered by option.
void dumpList(const char* label, std::uint32_t options, std::uint32_t window = 0) {
    for (const Value& entry : WindowServer::copyWindowInfo(options, window)) {
        std::printf("%s %s\n", label, show(entry).c_str());
    }
}

std::string frameText(const Rect& r) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.17g,%.17g,%.17g,%.17g", r.origin.x, r.origin.y, r.size.width,
                  r.size.height);
    return buffer;
}

} // namespace

int main() {
    XConnection& connection = XConnection::shared();
    // Exits with 1 and prints nothing when there is no X connection.
    if (!connection.isConnected()) {
        return 1;
    }
    dumpList("all", WindowServer::kCGWindowListOptionAll);
    dumpList("onscreen", WindowServer::kCGWindowListOptionOnScreenOnly);
    dumpList("nodesktop", WindowServer::kCGWindowListExcludeDesktopElements);
    // Asks again for each window listed under option 0, alone, so the single-window lookup can be
    // compared with the full list.
    for (const Value& entry : WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionAll, 0)) {
        const Value* number = find(*entry.dictionary(), Key::number);
        const auto id = static_cast<std::uint32_t>(number->number()->integerValue());
        dumpList("only", WindowServer::kCGWindowListOptionIncludingWindow, id);
    }
    for (const ClientWindow& client : X11Clients::managedClientWindows(connection)) {
        std::string types;
        // Window types print as their numeric values, each followed by a comma.
        for (const WindowType type : client.types) {
            types += std::to_string(static_cast<int>(type)) + ",";
        }
        // Missing values print as -1 for the pid and as "-" for the texts.
        std::printf(
            "client %u pid=%d instance=%s class=%s title=%s frame=%s types=%s type=%d skip=%d delete=%d "
            "onscreen=%d order=%lld\n",
            client.window, client.pid.value_or(-1), client.instanceName.value_or("-").c_str(),
            client.className.value_or("-").c_str(), client.title.value_or("-").c_str(),
            frameText(client.frame).c_str(), types.c_str(), static_cast<int>(client.type), client.skipTaskbar,
            client.acceptsDelete, client.isOnScreen, static_cast<long long>(client.stackOrder));
    }
    return 0;
}
