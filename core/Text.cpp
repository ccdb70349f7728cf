/*
 * Turns arbitrary bytes into well-formed UTF-8 and into comparison forms. The three normal forms
 * go through utf8proc_map with different flags. When utf8proc refuses the input, it is repaired
 * one bad byte at a time and mapped again. toValidUtf8 is a separate hand-written decoder that
 * replaces each maximal ill-formed subpart with a single U+FFFD, so its output can differ from the
 * per-byte repair on the same input.
 */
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
            // Advancing one byte gives every rejected byte its own U+FFFD, so the first two bytes
            // of a three-byte sequence, cut off at the end, become two replacements.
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
        // Owns the buffer utf8proc allocates, so it is released on both the failure and the
        // success path.
        std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
        if (length < 0) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
        return true;
    };
    std::string out;
    // The repaired text is mapped only when the first attempt fails.
    if (run(text, out) || run(validUtf8(text), out)) {
        return out;
    }
    // Only an allocation failure gets here; the text is then left unchanged.
    return std::string(text);
}

} // namespace

namespace {

void appendReplacement(std::string& out) {
    out += "\xEF\xBF\xBD";
}

} // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (Unicode table 3-7),
        // so overlong forms, surrogates and values above U+10FFFF are refused.
        std::size_t length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0) {
                lo = 0xA0;
            } else if (b0 == 0xED) {
                hi = 0x9F;
            }
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) {
                lo = 0x90;
            } else if (b0 == 0xF4) {
                hi = 0x8F;
            }
        }
        // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence: each becomes one U+FFFD
        // and consumes one byte.
        if (length == 0) {
            appendReplacement(out);
            ++i;
            continue;
        }
        // The longest valid prefix is replaced by one U+FFFD (maximal subpart).
        std::size_t j = 1;
        for (; j < length && i + j < n; ++j) {
            const auto b = static_cast<unsigned char>(bytes[i + j]);
            // The narrowed range applies only to the second byte; later ones need just the plain
            // continuation range 80 to BF.
            const unsigned char low = j == 1 ? lo : 0x80;
            const unsigned char high = j == 1 ? hi : 0xBF;
            if (b < low || b > high) {
                break;
            }
        }
        if (j == length) {
            out.append(bytes.substr(i, length));
        } else {
            appendReplacement(out);
        }
        // The byte that broke the run is not consumed and is tried again as a new lead. For F0 9F
        // 98 at the end of the input, j reaches 3 and one U+FFFD replaces all three bytes. For E0
        // 80, the 80 is below A0, so j stays 1, and the lone 80 then gets a second U+FFFD.
        i += j;
    }
    return out;
}

std::string nfc(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::string searchFolded(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
}

std::string caseFolded(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

} // namespace paneprobe
