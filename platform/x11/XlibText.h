#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paneprobe::XlibText {

// Decodes ISO 2022 compound text (designations included) to UTF-8 with
// libX11's text-property conversion, which knows every character set
// compound text can carry. Absent when libX11 cannot convert all of it (a
// character set it does not know, a malformed sequence) or no display can be
// opened for the conversion. Safe on any thread.
std::optional<std::string> compoundTextToUtf8(std::string_view bytes);

} // namespace paneprobe::XlibText
