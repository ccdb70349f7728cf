#pragma once

#include "core/PlatformWording.h"

#include "core/WindowRowBuilder.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The browser filters, in menu order.
enum class WindowListFilter {
    all,
    onScreen,
    notOnScreen,
    regular,
    floating,
    system,
    untitled,
    small,
    largeOverlays,
    transparent,
    overlapping,
};

inline constexpr std::array<WindowListFilter, 11> allWindowListFilters{
    WindowListFilter::all,         WindowListFilter::onScreen,   WindowListFilter::notOnScreen,
    WindowListFilter::regular,     WindowListFilter::floating,   WindowListFilter::system,
    WindowListFilter::untitled,    WindowListFilter::small,      WindowListFilter::largeOverlays,
    WindowListFilter::transparent, WindowListFilter::overlapping};

// Raw values (and ids) are the case names.
std::string_view rawValue(WindowListFilter filter);
// The text shown in the filter menu.
std::string_view label(WindowListFilter filter,
                       const PlatformWording& wording = PlatformWording::linuxDesktop());
// Absent for any text that is not a raw value.
std::optional<WindowListFilter> windowListFilterFromRawValue(std::string_view raw);

// Coded by raw value; decoding an unknown text throws.
void to_json(nlohmann::json& j, WindowListFilter filter);
void from_json(const nlohmann::json& j, WindowListFilter& filter);

namespace WindowSearch {

// A search text prepared once for many rows.
struct Query {
    explicit Query(std::string_view query);

    // Without leading and trailing spaces and tabs (line breaks stay).
    std::string text;
    // Nothing remained after trimming: every row matches.
    bool matchesAll = false;
    // The text read as a whole decimal integer with an optional sign, within
    // the signed 64-bit range.
    std::optional<std::int64_t> number;
    // The text read as a hexadecimal window ID the way X tools print one
    // ("0x40000a", "0x0040000a"; any case, leading zeros allowed).
    std::optional<std::uint32_t> hexWindowID;
    // The trimmed text folded for the search (case and diacritics).
    std::string folded;
    bool foldedIsAscii = true;

    // Whether the text contains the query, ignoring case and diacritics.
    bool foundIn(std::string_view text) const;
    bool foundInOptional(const std::optional<std::string>& text) const;
    // Whether the text is this process ID or window ID as a number.
    bool namesPID(std::int32_t pid) const;
    bool namesWindowID(std::uint32_t id) const;
    // The row rule of the window browser (below).
    bool matches(const WindowRow& row) const;
};

bool matches(const WindowRow& row, WindowListFilter filter);

// The query is trimmed of spaces and tabs; an empty query matches every row.
// A whole decimal number matches the row's pid or window id, and a
// hexadecimal "0x…" number its window id; otherwise (and also when the
// number matched neither) the query is looked for in the row's texts
// ignoring case and diacritics.
bool matches(const WindowRow& row, std::string_view query);

// The rows that pass the desktop switch, the filter and the query, in input
// order.
std::vector<WindowRow> filter(const std::vector<WindowRow>& rows, WindowListFilter filter,
                              std::string_view query, bool includeDesktop);

} // namespace WindowSearch

} // namespace paneprobe
