// Tables that name the values of an enumeration: the stored form (its raw
// value) and the texts shown for it, one row per value.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace paneprobe {

// The row type of most tables; a table may use any row with `value` and `raw`.
template <class Enum> struct EnumNames {
    Enum value;
    std::string_view raw;
    std::string_view label;
};

// The row of a value; the first row for a value the table does not list.
template <class Row, std::size_t N>
constexpr const Row& rowOf(const std::array<Row, N>& table, decltype(Row::value) value) {
    for (const Row& row : table) {
        if (row.value == value) {
            return row;
        }
    }
    return table.front();
}

// The value whose raw value is exactly `raw`.
template <class Row, std::size_t N>
constexpr std::optional<decltype(Row::value)> valueOfRaw(const std::array<Row, N>& table,
                                                         std::string_view raw) {
    for (const Row& row : table) {
        if (row.raw == raw) {
            return row.value;
        }
    }
    return std::nullopt;
}

} // namespace paneprobe
