#include "core/FixedPoint.h"

#include <charconv>
#include <system_error>

namespace paneprobe {

std::string fixedPoint(double value, int decimals) {
    // Wide enough for the largest finite double with a few decimals.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

} // namespace paneprobe
