/*
 * Implements WindowInfo's derived values, its equality, JSON coding and hash, and the title
 * trimming behind displayTitle. Trimming decodes the title one code point at a time with utf8proc
 * and treats a malformed byte as a kept, non-space character. Equality and the hash visit the same
 * fields in the same order. JSON writing leaves out absent optionals and a false ownerPIDClaimed,
 * and reading restores them as absent and false.
 */
#include "core/WindowInfo.h"

#include "core/Hashing.h"
#include "core/JsonNumbers.h"
#include "core/TextCompare.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <utf8proc.h>

namespace paneprobe {

namespace {

// The Unicode white-space-and-newline set: categories Zs, Zl, Zp plus the
// control characters TAB, LF, VT, FF, CR and NEL.
bool isWhitespaceOrNewline(utf8proc_int32_t c) {
    if (c < 0x80) {
        // ASCII needs no category lookup.
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    // NEL is a control character in category Cc, so the category switch below would miss it.
    if (c == 0x85) {
        return true;
    }
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

// Length in bytes of the code point starting at `at`, or 0 when the bytes
// there are not valid UTF-8 (such bytes are never trimmed).
std::size_t codePointAt(const std::string& s, std::size_t at, utf8proc_int32_t& c) {
    // ASCII bytes are decoded directly, without utf8proc.
    if (static_cast<unsigned char>(s[at]) < 0x80) {
        c = static_cast<unsigned char>(s[at]);
        return 1;
    }
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at),
                              static_cast<utf8proc_ssize_t>(s.size() - at), &c);
    // utf8proc_iterate reports malformed input as a negative count, which maps to 0 here.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

} // namespace

double WindowInfo::area() const {
    double w = bounds.width();
    double h = bounds.height();
    // Negative and NaN sides count as 0. A NaN w fails w >= 0, so a 100 × NaN window has area 0.
    return (w >= 0 ? w : 0) * (h >= 0 ? h : 0);
}

bool WindowInfo::operator==(const WindowInfo& o) const {
    return id == o.id && ownerPID == o.ownerPID && ownerPIDClaimed == o.ownerPIDClaimed &&
           optionalTextEqual(ownerName, o.ownerName) && optionalTextEqual(title, o.title) &&
           bounds == o.bounds && layer == o.layer && alpha == o.alpha && isOnScreen == o.isOnScreen &&
           memoryUsage == o.memoryUsage && sharingState == o.sharingState && storeType == o.storeType &&
           backingInVideoMemory == o.backingInVideoMemory && stackIndex == o.stackIndex;
}

std::string WindowInfo::pidText() const {
    // Any ownerPID of 0 or below, noOwnerPID included, reads as not reported.
    return hasOwnerPID() ? "PID " + std::to_string(ownerPID) : "PID not reported";
}

std::optional<std::string> WindowInfo::displayTitle() const {
    if (!title) {
        return std::nullopt;
    }
    return trimmedTitle(*title);
}

std::optional<std::string> trimmedTitle(const std::string& s) {
    std::size_t begin = 0;
    // The leading trim stops at the first non-space code point or at the first malformed byte.
    while (begin < s.size()) {
        utf8proc_int32_t c;
        std::size_t n = codePointAt(s, begin, c);
        if (n == 0 || !isWhitespaceOrNewline(c)) {
            break;
        }
        begin += n;
    }
    // Walk forward from `begin`, remembering where the last kept code point ends.
    std::size_t end = begin;
    for (std::size_t at = begin; at < s.size();) {
        utf8proc_int32_t c;
        std::size_t n = codePointAt(s, at, c);
        // A malformed byte is stepped over one byte at a time and kept, so the trailing trim never
        // cuts through or past it.
        if (n == 0) {
            at += 1;
            end = at;
            continue;
        }
        at += n;
        // Trailing white space advances at but not end, so it falls outside the result. For "
        // Mail \n", begin is 2 and end is 6, which gives "Mail".
        if (!isWhitespaceOrNewline(c)) {
            end = at;
        }
    }
    // Empty titles and titles of only white space end with end == begin and read as absent.
    if (end == begin) {
        return std::nullopt;
    }
    return s.substr(begin, end - begin);
}

void to_json(nlohmann::json& j, const WindowInfo& w) {
    j = nlohmann::json::object();
    j["id"] = w.id;
    j["ownerPID"] = w.ownerPID;
    // Written only when true; from_json reads a missing key as false.
    if (w.ownerPIDClaimed) {
        j["ownerPIDClaimed"] = true;
    }
    if (w.ownerName) {
        j["ownerName"] = *w.ownerName;
    }
    if (w.title) {
        j["title"] = *w.title;
    }
    j["bounds"] = w.bounds;
    j["layer"] = w.layer;
    j["alpha"] = w.alpha;
    j["isOnScreen"] = w.isOnScreen;
    if (w.memoryUsage) {
        j["memoryUsage"] = *w.memoryUsage;
    }
    if (w.sharingState) {
        j["sharingState"] = *w.sharingState;
    }
    if (w.storeType) {
        j["storeType"] = *w.storeType;
    }
    if (w.backingInVideoMemory) {
        j["backingInVideoMemory"] = *w.backingInVideoMemory;
    }
    j["stackIndex"] = w.stackIndex;
}

// Builds into a local and assigns at the end, so if any read throws, w keeps its old contents.
void from_json(const nlohmann::json& j, WindowInfo& w) {
    WindowInfo r;
    // Required keys go through at(), which throws when the key is missing.
    r.id = checkedJsonInteger<std::uint32_t>(j.at("id"));
    r.ownerPID = checkedJsonInteger<std::int32_t>(j.at("ownerPID"));
    if (auto v = optionalJsonField(j, "ownerPIDClaimed")) {
        r.ownerPIDClaimed = v->get<bool>();
    }
    if (auto v = optionalJsonField(j, "ownerName")) {
        r.ownerName = v->get<std::string>();
    }
    if (auto v = optionalJsonField(j, "title")) {
        r.title = v->get<std::string>();
    }
    r.bounds = j.at("bounds").get<Rect>();
    r.layer = checkedJsonInteger<std::int64_t>(j.at("layer"));
    r.alpha = j.at("alpha").get<double>();
    r.isOnScreen = j.at("isOnScreen").get<bool>();
    if (auto v = optionalJsonField(j, "memoryUsage")) {
        r.memoryUsage = checkedJsonInteger<std::int64_t>(*v);
    }
    if (auto v = optionalJsonField(j, "sharingState")) {
        r.sharingState = checkedJsonInteger<std::int64_t>(*v);
    }
    if (auto v = optionalJsonField(j, "storeType")) {
        r.storeType = checkedJsonInteger<std::int64_t>(*v);
    }
    if (auto v = optionalJsonField(j, "backingInVideoMemory")) {
        r.backingInVideoMemory = v->get<bool>();
    }
    r.stackIndex = checkedJsonInteger<std::int64_t>(j.at("stackIndex"));
    w = std::move(r);
}

} // namespace paneprobe

std::size_t std::hash<paneprobe::WindowInfo>::operator()(const paneprobe::WindowInfo& w) const noexcept {
    using namespace paneprobe;
    // Mixes every field into the seed in the same order operator== compares them.
    std::size_t seed = std::hash<std::uint32_t>{}(w.id);
    hashCombine(seed, std::hash<std::int32_t>{}(w.ownerPID));
    hashCombine(seed, std::hash<bool>{}(w.ownerPIDClaimed));
    hashCombine(seed, hashOptionalText(w.ownerName));
    hashCombine(seed, hashOptionalText(w.title));
    hashCombine(seed, hashRect(w.bounds));
    hashCombine(seed, std::hash<std::int64_t>{}(w.layer));
    hashCombine(seed, hashDouble(w.alpha));
    hashCombine(seed, std::hash<bool>{}(w.isOnScreen));
    hashCombine(seed, hashOptional(w.memoryUsage));
    hashCombine(seed, hashOptional(w.sharingState));
    hashCombine(seed, hashOptional(w.storeType));
    hashCombine(seed, hashOptional(w.backingInVideoMemory));
    hashCombine(seed, std::hash<std::int64_t>{}(w.stackIndex));
    return seed;
}
