/*
 * Compares texts up to canonical equivalence, using the byte comparison where it gives the same
 * answer. textEqual and textHash make the same split: ASCII or malformed texts go by their bytes,
 * the rest by NFC form. std::hash yields the same value for a string and a string_view with equal
 * characters, so equal texts hash alike.
 */
#include "core/TextCompare.h"

#include "core/Text.h"

#include <algorithm>
#include <functional>
#include <utf8proc.h>

namespace paneprobe {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t codepoint = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes, remaining, &codepoint);
        if (used <= 0)
            return false;
        bytes += used;
        remaining -= used;
    }
    return true;
}

bool textEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // ASCII is already in composed form, and malformed texts compare by bytes.
    if ((isAscii(a) && isAscii(b)) || !isValidUtf8(a) || !isValidUtf8(b))
        return false;
    return nfc(a) == nfc(b);
}

bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEqual(*a, *b);
}

std::size_t textHash(std::string_view text) {
    if (isAscii(text) || !isValidUtf8(text))
        return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(nfc(text));
}

std::size_t characterCount(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    std::size_t count = 0;
    utf8proc_int32_t previous = -1;
    utf8proc_int32_t state = 0;
    while (remaining > 0) {
        utf8proc_int32_t codepoint = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes, remaining, &codepoint);
        if (used <= 0) {
            // A byte utf8proc rejects counts as one character of its own and restarts the cluster
            // state, so the next code point begins a new character.
            ++count;
            previous = -1;
            state = 0;
            used = 1;
        } else if (previous < 0 || utf8proc_grapheme_break_stateful(previous, codepoint, &state)) {
            ++count;
            previous = codepoint;
        } else {
            previous = codepoint;
        }
        bytes += used;
        remaining -= used;
    }
    return count;
}

} // namespace paneprobe
