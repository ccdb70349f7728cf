#pragma once

#include "core/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// Reads property lists (XML or binary) into dictionaries. Dates and data
// have no Value kind and are left out; texts (keys included) come out as
// valid UTF-8. A document nested deeper than maxDepth, or a binary one that
// would expand to more than maxNodes values, is refused before it is parsed.
namespace PropertyList {

inline constexpr int maxDepth = 64;
inline constexpr std::size_t maxNodes = std::size_t(1) << 20;
// Info.plist files are a few kilobytes; anything far larger is not one.
inline constexpr std::size_t maxFileSize = std::size_t(16) << 20;

std::optional<Dictionary> parse(std::string_view bytes);
// A file's dictionary; the last few files read are kept while their size,
// modification time and inode stay the same.
std::optional<Dictionary> read(const std::string& path);

// Whether the parser can take the document safely: its nesting and, for a
// binary document, the number of values it expands to stay within the limits.
bool isWithinLimits(std::string_view bytes);

} // namespace PropertyList

} // namespace paneprobe
