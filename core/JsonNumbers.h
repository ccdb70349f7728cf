#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace paneprobe {

// Reads an integer of type T from a JSON number, refusing fractions and values
// outside T's range instead of wrapping them the way a plain get<T>() does.
template <class T> T checkedJsonInteger(const nlohmann::json& j) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(Limits::max())) {
            return static_cast<T>(v);
        }
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        bool fits = std::is_signed_v<T> ? (v >= static_cast<std::int64_t>(Limits::min()) &&
                                           v <= static_cast<std::int64_t>(Limits::max()))
                                        : (v >= 0 && static_cast<std::uint64_t>(v) <=
                                                         static_cast<std::uint64_t>(Limits::max()));
        if (fits) {
            return static_cast<T>(v);
        }
    } else if (j.is_number_float()) {
        double v = j.get<double>();
        // Both bounds are powers of two (or zero), so they convert exactly.
        double low = static_cast<double>(Limits::min());
        double high = std::ldexp(1.0, Limits::digits);
        if (std::trunc(v) == v && v >= low && v < high) {
            return static_cast<T>(v);
        }
    } else {
        throw nlohmann::json::type_error::create(
            302, "type must be number, but is " + std::string(j.type_name()), &j);
    }
    throw nlohmann::json::out_of_range::create(406, "number does not fit the field: " + j.dump(), &j);
}

// An optional field: absent when the key is missing or its value is null.
inline const nlohmann::json* optionalJsonField(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

} // namespace paneprobe
