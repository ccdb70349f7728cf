/*
 * Pulls typed values out of window-list entries so that assertions can compare numbers, text,
 * bounds and stacking positions. Each read gives nothing when the key is missing or holds another
 * kind of value. The readers build on one another: boundsOf and positionOf read through numberAt,
 * and findWindow goes through positionOf.
 */
#pragma once

#include "core/Rect.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe::test {

// Reads of window-list entries for assertions.

inline std::optional<double> numberAt(const Dictionary& entry, std::string_view key) {
    const Value* value = find(entry, key);
    if (!value || !value->number()) {
        return std::nullopt;
    }
    return value->number()->doubleValue();
}

inline std::optional<std::string> textAt(const Dictionary& entry, std::string_view key) {
    const Value* value = find(entry, key);
    if (!value || !value->text()) {
        return std::nullopt;
    }
    return *value->text();
}

inline std::optional<Rect> boundsOf(const Dictionary& entry) {
    const Value* value = find(entry, "kCGWindowBounds");
    if (!value || !value->dictionary()) {
        return std::nullopt;
    }
    const Dictionary& b = *value->dictionary();
    const auto x = numberAt(b, "X");
    const auto y = numberAt(b, "Y");
    const auto w = numberAt(b, "Width");
    const auto h = numberAt(b, "Height");
    // All four of X, Y, Width and Height must be numbers; if any one is missing, the whole bounds
    // are absent.
    if (!x || !y || !w || !h) {
        return std::nullopt;
    }
    return Rect(*x, *y, *w, *h);
}

// The position of a window in the list (0 = front-most); absent when missing.
inline std::optional<std::size_t> positionOf(const Array& list, std::uint32_t id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Dictionary* entry = list[i].dictionary();
        // The ID is compared as a double; an entry without a number yields an empty optional,
        // which equals no ID.
        if (entry && numberAt(*entry, "kCGWindowNumber") == static_cast<double>(id)) {
            return i;
        }
    }
    return std::nullopt;
}

inline const Dictionary* findWindow(const Array& list, std::uint32_t id) {
    const auto position = positionOf(list, id);
    return position ? list[*position].dictionary() : nullptr;
}

} // namespace paneprobe::test
