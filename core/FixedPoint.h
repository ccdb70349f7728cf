// Locale-independent fixed notation for the numbers the records and reasons show.
#pragma once

#include <string>

namespace paneprobe {

// The value with exactly `decimals` digits after the point, rounded to the
// nearest (ties to even), never in exponent form: what "%.*f" gives in the C
// locale, whatever the process's locale. NaN and the infinities read "nan",
// "inf" and "-inf". Empty when the text would not fit 400 characters.
std::string fixedPoint(double value, int decimals);

} // namespace paneprobe
