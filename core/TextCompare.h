#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Exact, case-sensitive comparison under which canonically equivalent texts
// are equal. Texts that are not valid UTF-8 compare by their bytes, so two
// different malformed texts never count as the same.
bool textEqual(std::string_view a, std::string_view b);
bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);

// A hash consistent with textEqual.
std::size_t textHash(std::string_view text);

// Number of user-perceived characters (extended grapheme clusters); each
// malformed byte counts as one.
std::size_t characterCount(std::string_view text);

// Mixes another hash into a running one.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace paneprobe
