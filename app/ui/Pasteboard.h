#pragma once

#include <string>

namespace paneprobe::Pasteboard {

// Clears the general pasteboard, then puts the text on it as plain text.
void copy(const std::string& text);

} // namespace paneprobe::Pasteboard
