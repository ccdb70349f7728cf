#include "core/Text.h"

#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace paneprobe {

namespace {

// utf8proc refuses malformed input as a whole; a window title from another
// client may hold stray bytes, so each bad byte becomes U+FFFD instead.
std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t codepoint = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes, remaining, &codepoint);
        if (used < 0) {
            out += "\xEF\xBF\xBD";
            used = 1;
        } else {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(used));
        }
        bytes += used;
        remaining -= used;
    }
    return out;
}

std::string mapped(std::string_view text, int options) {
    if (text.empty()) {
        return {};
    }
    auto run = [options](std::string_view input, std::string& out) {
        utf8proc_uint8_t* result = nullptr;
        utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(input.data()),
                                               static_cast<utf8proc_ssize_t>(input.size()), &result,
                                               static_cast<utf8proc_option_t>(options));
        std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
        if (length < 0) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
        return true;
    };
    std::string out;
    if (run(text, out) || run(validUtf8(text), out)) {
        return out;
    }
    // Only an allocation failure gets here; the text is then left unchanged.
    return std::string(text);
}

} // namespace

std::string nfc(std::string_view text) { return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE); }

std::string searchFolded(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
}

std::string caseFolded(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

} // namespace paneprobe
