#pragma once

#include "core/Rect.h"
#include "core/TextCompare.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace paneprobe {

// Negative zero equals zero, so both hash alike.
inline std::size_t hashDouble(double d) {
    return d == 0 ? 0 : std::hash<double>{}(d);
}

template <class T> std::size_t hashOptional(const std::optional<T>& v) {
    return v ? std::hash<T>{}(*v) * 31 + 1 : 0;
}

// Consistent with optionalTextEqual.
inline std::size_t hashOptionalText(const std::optional<std::string>& v) {
    return v ? textHash(*v) * 31 + 1 : 0;
}

// Consistent with Rect's equality: standardized, all null rectangles alike.
inline std::size_t hashRect(const Rect& rect) {
    if (rect.isNull()) {
        return 0x6e756c6cULL;
    }
    Rect r = rect.standardized();
    std::size_t seed = hashDouble(r.origin.x);
    hashCombine(seed, hashDouble(r.origin.y));
    hashCombine(seed, hashDouble(r.size.width));
    hashCombine(seed, hashDouble(r.size.height));
    return seed;
}

} // namespace paneprobe
