#pragma once

// Reading the program's own sources in tests that check what they may call.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe::test {

// The source with its comments, string and character literals blanked (line
// breaks kept), so that only code is looked at.
std::string codeOnly(std::string_view source);

// Calls `visit` with the path (relative to the source tree) and the text of
// every .cpp and .h file below each of `folders`; the number of files read.
std::size_t forEachSource(const std::vector<std::string>& folders,
                          const std::function<void(const std::string& path, const std::string& text)>& visit);

} // namespace paneprobe::test
