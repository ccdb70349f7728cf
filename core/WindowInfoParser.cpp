/*
 * Turns window-server dictionaries into WindowInfo records. Small readers convert a looked-up
 * Value into an integer, double, Boolean, text or rectangle. Each accepts only certain storage
 * kinds and returns absent otherwise. parse uses them to reject an entry that lacks a valid number
 * or bounds, and fills every other field with a default or leaves it absent. parseList runs parse
 * over a whole list and numbers the kept records by their position among the kept ones.
 */
#include "core/WindowInfoParser.h"

#include <cmath>

namespace paneprobe::WindowInfoParser {

namespace {

const Value* lookup(const Dictionary& entry, std::string_view key) {
    return find(entry, key);
}

std::optional<std::string> textValue(const Value* value) {
    if (value) {
        if (auto text = value->text()) {
            return *text;
        }
    }
    return std::nullopt;
}

} // namespace

// Accepts a boxed Number or a native integer of any of the three widths. A native double or float
// reads as absent rather than being truncated.
std::optional<std::int64_t> intValue(const Value* value) {
    if (!value) {
        return std::nullopt;
    }
    if (auto n = value->number()) {
        return n->integerValue();
    }
    if (auto v = value->get<std::int64_t>()) {
        return *v;
    }
    if (auto v = value->get<std::int32_t>()) {
        return static_cast<std::int64_t>(*v);
    }
    if (auto v = value->get<std::uint32_t>()) {
        return static_cast<std::int64_t>(*v);
    }
    return std::nullopt;
}

// The mirror of intValue: it accepts a boxed Number, double or float, but a native integer reads
// as absent.
std::optional<double> doubleValue(const Value* value) {
    if (!value) {
        return std::nullopt;
    }
    if (auto n = value->number()) {
        return n->doubleValue();
    }
    if (auto v = value->get<double>()) {
        return *v;
    }
    if (auto v = value->get<float>()) {
        return static_cast<double>(*v);
    }
    return std::nullopt;
}

// Accepts only a boxed Number (non-zero is true) or a native bool; a native integer reads as
// absent.
std::optional<bool> boolValue(const Value* value) {
    if (!value) {
        return std::nullopt;
    }
    if (auto n = value->number()) {
        return n->boolValue();
    }
    if (auto v = value->get<bool>()) {
        return *v;
    }
    return std::nullopt;
}

std::optional<Rect> rect(const Value* value) {
    if (!value) {
        return std::nullopt;
    }
    const Dictionary* d = value->dictionary();
    if (!d) {
        return std::nullopt;
    }
    // All four keys are required and must read through doubleValue, so a bounds dictionary holding
    // native integers is rejected.
    auto x = doubleValue(lookup(*d, "X"));
    if (!x) {
        return std::nullopt;
    }
    auto y = doubleValue(lookup(*d, "Y"));
    if (!y) {
        return std::nullopt;
    }
    auto width = doubleValue(lookup(*d, "Width"));
    if (!width) {
        return std::nullopt;
    }
    auto height = doubleValue(lookup(*d, "Height"));
    if (!height) {
        return std::nullopt;
    }
    if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*width) || !std::isfinite(*height)) {
        return std::nullopt;
    }
    // -0.0 >= 0 holds, so a negative zero size passes.
    if (!(*width >= 0) || !(*height >= 0)) {
        return std::nullopt;
    }
    return Rect(*x, *y, *width, *height);
}

std::optional<WindowInfo> parse(const Dictionary& entry, std::int64_t stackIndex) {
    auto number = intValue(lookup(entry, Key::number));
    // Read as unsigned 64-bit, so negative numbers are out of range too.
    if (!number || static_cast<std::uint64_t>(*number) >= (std::uint64_t{1} << 32)) {
        return std::nullopt;
    }
    // A window need not have an owner pid: without one it is kept, with no
    // owner.
    const auto pid = intValue(lookup(entry, Key::ownerPID)).value_or(WindowInfo::noOwnerPID);
    auto bounds = rect(lookup(entry, Key::bounds));
    if (!bounds) {
        return std::nullopt;
    }

    WindowInfo w;
    w.id = static_cast<std::uint32_t>(*number);
    // The low 32 bits, without a range check.
    w.ownerPID = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(pid)));
    w.ownerPIDClaimed = boolValue(lookup(entry, Key::ownerPIDClaimed)).value_or(false);
    w.bounds = *bounds;
    w.ownerName = textValue(lookup(entry, Key::ownerName));
    w.title = textValue(lookup(entry, Key::name));
    // Missing fields default to level 0, full opacity and off-screen.
    w.layer = intValue(lookup(entry, Key::layer)).value_or(0);
    w.alpha = doubleValue(lookup(entry, Key::alpha)).value_or(1.0);
    w.isOnScreen = boolValue(lookup(entry, Key::isOnscreen)).value_or(false);
    w.memoryUsage = intValue(lookup(entry, Key::memoryUsage));
    w.sharingState = intValue(lookup(entry, Key::sharingState));
    w.storeType = intValue(lookup(entry, Key::storeType));
    w.backingInVideoMemory = boolValue(lookup(entry, Key::backingVideoMemory));
    w.stackIndex = stackIndex;
    return w;
}

std::vector<WindowInfo> parseList(const std::vector<Dictionary>& entries) {
    std::vector<WindowInfo> result;
    result.reserve(entries.size());
    for (const Dictionary& entry : entries) {
        // The stack index is the count of records kept so far, so for entries [valid, invalid,
        // valid] the kept ones get 0 and 1.
        if (auto w = parse(entry, static_cast<std::int64_t>(result.size()))) {
            result.push_back(std::move(*w));
        }
    }
    return result;
}

std::vector<WindowInfo> parseList(const Array& entries) {
    std::vector<WindowInfo> result;
    result.reserve(entries.size());
    for (const Value& value : entries) {
        const Dictionary* entry = value.dictionary();
        // Array elements that are not dictionaries are skipped and take no stack index.
        if (!entry) {
            continue;
        }
        if (auto w = parse(*entry, static_cast<std::int64_t>(result.size()))) {
            result.push_back(std::move(*w));
        }
    }
    return result;
}

} // namespace paneprobe::WindowInfoParser
