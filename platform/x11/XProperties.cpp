/*
 * Turns raw GetProperty replies into typed values. request sends the query, take copies the
 * reply's type, format and bytes into an XProperty, and the parsers read only that struct, so they
 * behave the same on server data and on values built with of8 and of32. The text parsers check
 * format 8 and the type atom, cut at the first NUL, and turn STRING, UTF8_STRING and COMPOUND_TEXT
 * into UTF-8, with U+FFFD for what cannot be read. The numeric parsers check format 32 and the
 * type and copy whole 32-bit units. supportingWmWindow chains two requests: the root's reply names
 * a window, and a second request on that window must name the same window.
 */
#include "platform/x11/XProperties.h"

#include "core/Text.h"
#include "platform/x11/XlibText.h"

#include <algorithm>
#include <cstring>

namespace paneprobe {

// Copies the text byte for byte, NULs included, and adds no terminator.
XProperty XProperty::of8(xcb_atom_t type, std::string_view text) {
    return {type, 8, std::vector<std::uint8_t>(text.begin(), text.end())};
}

// Stores each value in host byte order, the same layout values32 and first32 read back with
// memcpy, so a round trip keeps the numbers; three values make 12 bytes.
XProperty XProperty::of32(xcb_atom_t type, const std::vector<std::uint32_t>& values) {
    XProperty property{type, 32, std::vector<std::uint8_t>(values.size() * 4)};
    // The copy is skipped for no values, because the data pointer of an empty vector may be null.
    if (!values.empty()) {
        std::memcpy(property.bytes.data(), values.data(), property.bytes.size());
    }
    return property;
}

namespace XProperties {

namespace {

// Frame extents beyond this are not decorations but garbage.
constexpr std::uint32_t kMaxExtent = 1u << 15;

// Encodes one code point as UTF-8 in one to four bytes, chosen by its range; 0xE9 is below 0x800,
// so it becomes 0xC3 0xA9. The callers here pass only Latin-1 bytes or U+FFFD.
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// Drops everything from the first NUL on; a text without a NUL is kept whole.
std::string_view upToNul(std::string_view text) {
    const auto nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The view borrows the property's bytes, so it is valid only while the property lives and its
// vector is unchanged.
std::string_view view(const XProperty& property) {
    return {reinterpret_cast<const char*>(property.bytes.data()), property.bytes.size()};
}

} // namespace

// Passing 0 as delete leaves the property in place, and the type is ANY, so take reports the
// property's real type to the parsers. maxLongs caps the value at maxLongs * 4 bytes, so 64 gives
// 256 bytes.
xcb_get_property_cookie_t request(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                  std::uint32_t maxLongs) {
    return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
}

// Blocks until the reply arrives. A failed request (no reply) and a missing property (type NONE)
// both yield the default XProperty, which every parser reads as absent. An existing but empty
// property keeps its type and format and has no bytes.
XProperty take(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    XProperty property{reply->type, reply->format, {}};
    if (data && length > 0) {
        property.bytes.assign(data, data + length);
    }
    return property;
}

std::string sanitizeUtf8(std::string_view bytes) {
    return toValidUtf8(bytes);
}

// Each Latin-1 byte is its own code point, so each input byte gives exactly one code point. 0x41
// stays 'A', 0xE9 becomes two bytes, and 0x85 becomes U+FFFD (three bytes). The reserve is only
// the one-byte-per-byte lower bound.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // C1 controls are not text: a wrongly encoded byte costs only itself.
        const auto b = static_cast<unsigned char>(c);
        appendCodePoint(out, b >= 0x80 && b < 0xA0 ? kReplacement : char32_t{b});
    }
    return out;
}

std::string compoundTextToUtf8(std::string_view bytes) {
    // Split at the escape sequences, so that text libX11 cannot convert costs
    // only its own run: each run goes to libX11 with the designations in
    // force, and becomes U+FFFD (one per byte) when it cannot be converted.
    std::string out;
    std::string gl = "\x1b(B"; // left half: ASCII
    std::string gr = "\x1b-A"; // right half: the upper half of Latin-1
    const std::string defaults = gl + gr;
    // Emits one U+FFFD for each byte that could not be decoded, so a lost run keeps its length in
    // characters.
    auto undecodable = [&out](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            appendCodePoint(out, kReplacement);
        }
    };
    // Decodes one run of bytes under the designations in prefix. An empty run emits nothing, so
    // adjacent escape sequences produce no output.
    auto convert = [&](std::string_view prefix, std::string_view run) {
        if (run.empty()) {
            return;
        }
        if (prefix == defaults) {
            // The default sets need no conversion; C1 controls are not text.
            for (const char c : run) {
                const auto b = static_cast<unsigned char>(c);
                appendCodePoint(out, b >= 0x80 && b < 0xA0 ? kReplacement : char32_t{b});
            }
            return;
        }
        // libX11 drops an incomplete character without counting it.
        auto text = XlibText::compoundTextToUtf8(std::string(prefix) + std::string(run));
        // An empty result for a non-empty run also counts as failure, so the run becomes U+FFFD
        // instead of vanishing.
        if (text && !text->empty()) {
            out += sanitizeUtf8(*text);
        } else {
            undecodable(run.size());
        }
    };
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Each pass consumes either a run of text up to the next ESC or one escape sequence together
    // with anything it carries, so i only grows and the loop ends at n.
    while (i < n) {
        if (bytes[i] != '\x1b') {
            // find answers npos when no ESC follows, and min turns that into n, so the run extends
            // to the end.
            const std::size_t end = std::min(bytes.find('\x1b', i), n);
            // With no escape at all, the whole text takes the default ASCII plus Latin-1 path and
            // never reaches libX11.
            convert(gl + gr, bytes.substr(i, end - i));
            i = end;
            continue;
        }
        // ESC, intermediate bytes 0x20–0x2F, one final byte 0x30–0x7E.
        std::size_t j = i + 1;
        while (j < n && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
               static_cast<unsigned char>(bytes[j]) <= 0x2F) {
            ++j;
        }
        if (j >= n || static_cast<unsigned char>(bytes[j]) < 0x30 ||
            static_cast<unsigned char>(bytes[j]) > 0x7E) {
            undecodable(1); // a malformed or cut sequence
            // Skips the ESC, its intermediates and the offending byte; a sequence cut off at the
            // end stops at n.
            i = std::min(j + 1, n);
            continue;
        }
        const std::string_view sequence = bytes.substr(i, j + 1 - i);
        i = j + 1;
        // ESC % G leaves the GL/GR scheme, so its bytes are sanitized directly. A UTF-8 segment
        // without a terminator runs to the end.
        if (sequence == "\x1b%G") {
            // UTF-8 up to ESC % @.
            const auto end = bytes.find("\x1b%@", i);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            out += sanitizeUtf8(bytes.substr(i, stop - i));
            // end + 3 steps over the three-byte ESC % @ terminator.
            i = end == std::string_view::npos ? n : end + 3;
        } else if (sequence.size() == 4 && sequence.substr(1, 2) == "%/" && i + 2 <= n) {
            // An extended segment: two length bytes, then that many bytes.
            const std::size_t length = std::size_t(static_cast<unsigned char>(bytes[i]) & 0x7F) * 128 +
                                       (static_cast<unsigned char>(bytes[i + 1]) & 0x7F);
            // The length is M * 128 + L from the two bytes with their top bits cleared, so 0x81
            // 0x05 gives 1 * 128 + 5 = 133. A length past the end is cut at n.
            const std::size_t stop = std::min(n, i + 2 + length);
            // The segment's escape and its two length bytes form the prefix, so libX11 receives
            // the full segment header followed by its data bytes.
            convert(std::string(sequence) + std::string(bytes.substr(i, 2)),
                    bytes.substr(i + 2, stop - i - 2));
            i = stop;
        } else if (sequence[1] == '(' || sequence.substr(1, 2) == "$(" || sequence.substr(1, 2) == "$B" ||
                   sequence.substr(1, 2) == "$A") {
            // Sequences starting with (, $(, $B or $A replace the GL designation used for later
            // text runs; those with ), -, $) or $- replace GR.
            gl = std::string(sequence);
        } else if (sequence[1] == ')' || sequence[1] == '-' || sequence.substr(1, 2) == "$)" ||
                   sequence.substr(1, 2) == "$-") {
            gr = std::string(sequence);
        }
        // Other sequences (directions, unknown ones) carry no text.
    }
    return out;
}

// Only UTF8_STRING counts. If the table holds XCB_ATOM_NONE for that atom, the NONE test keeps an
// absent property from matching it.
std::optional<std::string> utf8Text(const XProperty& property, const AtomTable& atoms) {
    if (property.format != 8 || property.type == XCB_ATOM_NONE ||
        property.type != atoms[XAtom::UTF8_STRING]) {
        return std::nullopt;
    }
    return sanitizeUtf8(upToNul(view(property)));
}

// Picks the decoder by the property's type. Any other format-8 type answers nullopt instead of
// being decoded as one of the three.
std::optional<std::string> anyText(const XProperty& property, const AtomTable& atoms) {
    if (property.format != 8 || property.type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    if (property.type == XCB_ATOM_STRING) {
        return latin1ToUtf8(upToNul(view(property)));
    }
    if (property.type == atoms[XAtom::UTF8_STRING]) {
        return sanitizeUtf8(upToNul(view(property)));
    }
    if (property.type == atoms[XAtom::COMPOUND_TEXT]) {
        return compoundTextToUtf8(upToNul(view(property)));
    }
    return std::nullopt;
}

// Copies only whole 4-byte units, so 10 bytes yield 2 values. A type or format mismatch gives an
// empty vector, which looks the same as an empty property.
std::vector<std::uint32_t> values32(const XProperty& property, xcb_atom_t type) {
    if (property.format != 32 || property.type == XCB_ATOM_NONE || property.type != type) {
        return {};
    }
    std::vector<std::uint32_t> values(property.bytes.size() / 4);
    if (!values.empty()) {
        std::memcpy(values.data(), property.bytes.data(), values.size() * 4);
    }
    return values;
}

// Answers false for a property that is not an ATOM list. The NONE check keeps an uninterned atom
// from matching a zero in the list.
bool listsAtom(const XProperty& property, xcb_atom_t atom) {
    const auto atoms = values32(property, XCB_ATOM_ATOM);
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Fewer than 4 bytes counts as absent rather than zero; values after the first are ignored.
std::optional<std::uint32_t> first32(const XProperty& property, xcb_atom_t type) {
    if (property.format != 32 || property.type == XCB_ATOM_NONE || property.type != type ||
        property.bytes.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, property.bytes.data(), 4);
    return value;
}

// Takes the root reply first, so rootCheck is consumed even when checkAtom is NONE. It then asks
// the named window for the same property (one 32-bit unit) and blocks on that reply. If the window
// is gone, that reply yields the empty property, first32 answers nullopt, and the comparison
// fails.
std::optional<xcb_window_t> supportingWmWindow(xcb_connection_t* c, xcb_atom_t checkAtom,
                                               xcb_get_property_cookie_t rootCheck) {
    const auto window = first32(take(c, rootCheck), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE || checkAtom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto named = first32(take(c, request(c, *window, checkAtom, 1)), XCB_ATOM_WINDOW);
    // Comparing the optionals also counts an absent value as unequal.
    if (named != window) {
        return std::nullopt;
    }
    return *window;
}

// For example, bytes "xterm\0XTerm\0" give instance "xterm" and class "XTerm". Without any NUL,
// the whole value is the instance and the class stays absent.
WmClass wmClass(const XProperty& property) {
    if (property.format != 8 || property.type != XCB_ATOM_STRING) {
        return {};
    }
    // Two NUL-terminated Latin-1 texts; a missing terminator ends the value.
    const std::string_view text = view(property);
    WmClass result;
    const auto nul = text.find('\0');
    result.instanceName = latin1ToUtf8(text.substr(0, nul));
    if (nul != std::string_view::npos) {
        result.className = latin1ToUtf8(upToNul(text.substr(nul + 1)));
    }
    // instanceName always holds a value at this point, so only its emptiness is tested. Empty
    // texts become absent, so callers see a single kind of missing value.
    if (result.instanceName->empty()) {
        result.instanceName.reset();
    }
    if (result.className && result.className->empty()) {
        result.className.reset();
    }
    return result;
}

// Values beyond the fourth are ignored. A single value over kMaxExtent (32768) rejects all four
// instead of being clamped.
std::optional<FrameExtents> frameExtents(const XProperty& property) {
    const auto values = values32(property, XCB_ATOM_CARDINAL);
    if (values.size() < 4) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (values[i] > kMaxExtent) {
            return std::nullopt;
        }
    }
    return FrameExtents{values[0], values[1], values[2], values[3]};
}

} // namespace XProperties

} // namespace paneprobe
