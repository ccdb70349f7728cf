/*
 * Gives each window browser filter a raw value and a menu label, codes filters to and from JSON by
 * raw value, and decides which rows a filter and a search text keep. A search text becomes a Query
 * once: it is trimmed, read as a decimal number and as a hexadecimal window ID, and folded.
 * Query::matches then tries the number matches before the text search. filter applies the desktop
 * switch, the filter and the prepared query to each row, keeping input order.
 */
#include "core/WindowSearch.h"

#include "core/EnumTable.h"
#include "core/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utf8proc.h>

namespace paneprobe {

namespace {

// One row per filter: the enum value, its raw value and its menu label. The notOnScreen label
// stays empty because label() returns the platform wording for it instead.
constexpr std::array<EnumNames<WindowListFilter>, 11> windowListFilterNames{{
    {WindowListFilter::all, "all", "All reported windows"},
    {WindowListFilter::onScreen, "onScreen", "On-screen windows"},
    {WindowListFilter::notOnScreen, "notOnScreen", ""},
    {WindowListFilter::regular, "regular", "Regular application windows"},
    {WindowListFilter::floating, "floating", "Floating windows"},
    {WindowListFilter::system, "system", "System windows"},
    {WindowListFilter::untitled, "untitled", "Windows without titles"},
    {WindowListFilter::small, "small", "Small windows"},
    {WindowListFilter::largeOverlays, "largeOverlays", "Large overlays"},
    {WindowListFilter::transparent, "transparent", "Transparent windows"},
    {WindowListFilter::overlapping, "overlapping", "Overlapping windows"},
}};

} // namespace

std::string_view rawValue(WindowListFilter filter) {
    return rowOf(windowListFilterNames, filter).raw;
}

std::string_view label(WindowListFilter filter, const PlatformWording& wording) {
    // The one label that names the source of the window list.
    if (filter == WindowListFilter::notOnScreen) {
        return wording.otherWindowsFilter;
    }
    return rowOf(windowListFilterNames, filter).label;
}

std::optional<WindowListFilter> windowListFilterFromRawValue(std::string_view raw) {
    return valueOfRaw(windowListFilterNames, raw);
}

void to_json(nlohmann::json& j, WindowListFilter filter) {
    j = std::string(rawValue(filter));
}

void from_json(const nlohmann::json& j, WindowListFilter& filter) {
    // get_ref throws nlohmann's type_error when the JSON value is not a string, before the raw
    // value is looked up.
    auto parsed = windowListFilterFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) {
        throw nlohmann::json::other_error::create(501, "unknown window list filter", &j);
    }
    filter = *parsed;
}

namespace WindowSearch {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only tabs and Unicode space separators are blank, so newlines and other line or paragraph breaks
// survive trimming.
bool isBlank(utf8proc_int32_t codepoint) {
    return codepoint == '\t' || utf8proc_category(codepoint) == UTF8PROC_CATEGORY_ZS;
}

// Trims tabs and space separators (not line breaks) from both ends. A
// malformed byte is not blank.
std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    // begin starts past the end and end at zero, so text with no kept code point gives begin >=
    // end and an empty view. For " ab\t", begin is 1 and end is 3, giving "ab".
    utf8proc_ssize_t begin = size;
    utf8proc_ssize_t end = 0;
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t codepoint = -1;
        utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &codepoint);
        // A non-positive result marks a malformed sequence. One byte is consumed, and codepoint -1
        // keeps it as non-blank.
        if (used <= 0) {
            used = 1;
            codepoint = -1;
        }
        if (codepoint < 0 || !isBlank(codepoint)) {
            begin = std::min(begin, at);
            end = at + used;
        }
        at += used;
    }
    if (begin >= end) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// A whole decimal integer with an optional sign, within the signed 64-bit range.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value outside the 64-bit range gives result_out_of_range and no number. For example
    // "+9223372036854775808" is rejected even though every character is a digit.
    if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

// "0x" or "0X" and hexadecimal digits of any case, within 32 bits.
std::optional<std::uint32_t> hexadecimal(std::string_view text) {
    // A bare "0x" is rejected. from_chars does not take the prefix itself, so only the digits
    // after it are parsed, and a value above 32 bits fails as out of range.
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(2);
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Query::Query(std::string_view query) {
    // Every other field is derived from the trimmed text. Because decimal needs only digits and
    // hexadecimal needs an x, at most one of number and hexWindowID is set.
    text = std::string(trimmed(query));
    matchesAll = text.empty();
    number = text.empty() ? std::nullopt : decimal(text);
    hexWindowID = hexadecimal(text);
    folded = searchFolded(text);
    foldedIsAscii = isAscii(folded);
}

bool Query::foundIn(std::string_view text) const {
    // Folding ASCII only lowers its letters, so ASCII texts skip utf8proc.
    if (isAscii(text)) {
        // Folded ASCII text stays ASCII, so it can never contain a query that folded to non-ASCII.
        if (!foldedIsAscii) {
            return false;
        }
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        // Only the row text needs lowering here, since folded is already folded.
        return std::search(text.begin(), text.end(), folded.begin(), folded.end(),
                           [&](char a, char b) { return lower(a) == b; }) != text.end();
    }
    // Non-ASCII text is folded anew on every call.
    return searchFolded(text).find(folded) != std::string::npos;
}

bool Query::foundInOptional(const std::optional<std::string>& text) const {
    return text && foundIn(*text);
}

bool Query::namesPID(std::int32_t pid) const {
    // The sentinel pid of windows without an owner is never matched, even when the query spells
    // that number.
    return number && pid != WindowInfo::noOwnerPID && *number == pid;
}

bool Query::namesWindowID(std::uint32_t id) const {
    // The comparison is done in 64 bits, so a negative or over-large number never equals an id
    // through truncation.
    return (number && *number == static_cast<std::int64_t>(id)) || (hexWindowID && *hexWindowID == id);
}

bool Query::matches(const WindowRow& row) const {
    if (matchesAll) {
        return true;
    }
    // A number that matches neither ID falls through to the text search, so "123" can still be
    // found in a title.
    if (namesPID(row.window.ownerPID) || namesWindowID(row.window.id)) {
        return true;
    }
    // A query of diacritical marks alone folds to nothing and finds nothing.
    if (folded.empty()) {
        return false;
    }
    return foundIn(row.appName) || foundInOptional(row.window.ownerName) ||
           foundInOptional(row.bundleIdentifier) || foundInOptional(row.executablePath) ||
           foundInOptional(row.window.title);
}

bool matches(const WindowRow& row, WindowListFilter filter) {
    using F = WindowListFilter;
    const WindowTraits& traits = row.traits;
    switch (filter) {
    case F::all:
        return true;
    case F::onScreen:
        return row.window.isOnScreen;
    case F::notOnScreen:
        return !row.window.isOnScreen;
    case F::regular:
        // The regular filter also keeps windows in the small-window category.
        return row.category == WindowCategory::regular || row.category == WindowCategory::smallWindow;
    case F::floating:
        return traits.contains(WindowTraits::floating) && !traits.contains(WindowTraits::system);
    case F::system:
        return traits.contains(WindowTraits::system);
    case F::untitled:
        return traits.contains(WindowTraits::untitled);
    case F::small:
        return traits.contains(WindowTraits::small);
    case F::largeOverlays:
        return row.category == WindowCategory::overlay;
    case F::transparent:
        return traits.contains(WindowTraits::transparent) || traits.contains(WindowTraits::nearlyTransparent);
    case F::overlapping:
        // Windows that share identical bounds count as overlapping even when overlapCount is zero.
        return row.overlapCount > 0 || row.duplicateCount > 1;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool matches(const WindowRow& row, std::string_view query) {
    return Query(query).matches(row);
}

std::vector<WindowRow> filter(const std::vector<WindowRow>& rows, WindowListFilter filter,
                              std::string_view query, bool includeDesktop) {
    // The query is prepared once for all rows, unlike matches(row, query), which builds a Query
    // for every call.
    const Query prepared(query);
    std::vector<WindowRow> result;
    for (const WindowRow& row : rows) {
        // Desktop rows are dropped before the filter is tested, so even the all filter omits them
        // unless includeDesktop is set.
        if (!includeDesktop && row.traits.contains(WindowTraits::desktop)) {
            continue;
        }
        if (matches(row, filter) && prepared.matches(row)) {
            result.push_back(row);
        }
    }
    return result;
}

} // namespace WindowSearch

} // namespace paneprobe
