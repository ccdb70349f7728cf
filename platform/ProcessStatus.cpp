/*
 * Reads /proc/<pid>/stat and takes the letter after the last closing parenthesis, so a process
 * name holding ')' or blanks cannot shift it.
 */
#include "platform/ProcessStatus.h"

#include <fstream>
#include <iterator>
#include <string>

namespace paneprobe::ProcessStatus {

std::optional<char> parseState(std::string_view stat)
{
    const auto close = stat.rfind(')');
    // For "12 (a) b) S 1", the last ')' is followed by a space and then S.
    if (close == std::string_view::npos || close + 2 >= stat.size() || stat[close + 1] != ' ')
        return std::nullopt;
    return stat[close + 2];
}

std::optional<char> state(std::int32_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseState(text);
}

bool isZombie(std::int32_t pid)
{
    return state(pid) == 'Z';
}

} // namespace paneprobe::ProcessStatus
