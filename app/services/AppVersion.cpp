/*
 * Supplies the program's own version text and a three-part number parsed from the kernel release.
 * The Info values come from the application bundle that encloses the running executable; they are
 * read once and kept for the life of the process. When there is no such bundle, the version and
 * build given by the build stand in.
 */
#include "app/services/AppVersion.h"

#include "platform/ThisProcess.h"
#include "platform/desktop/Bundle.h"
#include "platform/process/ProcFs.h"

#include <charconv>

#ifndef PANEPROBE_VERSION
#error "PANEPROBE_VERSION must be defined by the build"
#endif
#ifndef PANEPROBE_BUILD
#error "PANEPROBE_BUILD must be defined by the build"
#endif

namespace paneprobe::DetailBuilder {

const Dictionary& mainBundleInfo() {
    // Built once on the first call, even when several threads call at once; every later call
    // returns the same dictionary.
    static const Dictionary info = [] {
        if (const auto executable = ProcFs::executablePath(ThisProcess::pid())) {
            if (auto location = Bundle::enclosingApplication(*executable)) {
                if (auto bundle = Bundle::open(*location)) {
                    return bundle->infoDictionary();
                }
            }
        }
        // Reached when the executable path is unknown, when no application encloses it, or when
        // the bundle fails to open.
        return Dictionary{{"CFBundleShortVersionString", Value(PANEPROBE_VERSION)},
                          {"CFBundleVersion", Value(PANEPROBE_BUILD)}};
    }();
    return info;
}

std::string appVersionString() {
    return appVersionString(mainBundleInfo());
}

std::string appVersionString(const Dictionary& info) {
    auto text = [&info](std::string_view key, const char* fallback) {
        const Value* value = find(info, key);
        return value && value->text() ? *value->text() : std::string(fallback);
    };
    return "Paneprobe " + text("CFBundleShortVersionString", "dev") + " (" + text("CFBundleVersion", "0") +
           ")";
}

std::string macOSVersion() {
    return macOSVersion(ThisProcess::kernelRelease().value_or(""));
}

std::string macOSVersion(std::string_view release) {
    std::int64_t parts[3] = {0, 0, 0};
    const char* at = release.data();
    const char* end = release.data() + release.size();
    for (std::int64_t& part : parts) {
        // A failed or out-of-range parse sets this part to 0 and leaves the later parts at 0: ""
        // gives "0.0.0", and "6.1-rc" gives "6.1.0".
        auto [next, ec] = std::from_chars(at, end, part);
        if (ec != std::errc()) {
            part = 0;
            break;
        }
        // Only "1.2.3" counts: the numbers stop at anything but a dot.
        if (next == end || *next != '.') {
            break;
        }
        at = next + 1;
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

} // namespace paneprobe::DetailBuilder
