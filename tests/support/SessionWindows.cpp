/*
 * Answers the display tests' questions about their private X session by running command-line tools
 * through popen and by walking /proc. commandOutput collects a command's whole output, and the
 * window lookups parse it: windowTitled reads xdotool's decimal IDs, and frameOf climbs parents
 * with xwininfo until the parent's hex ID equals the root's. sessionWindowManager looks for a
 * process that shares this process's parent and has the name PANEPROBE_WM gives.
 */
#include "tests/support/SessionWindows.h"

#include "platform/process/ProcFs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace paneprobe::test {

std::string commandOutput(const std::string& command) {
    std::string text;
    // When popen fails the text stays empty; otherwise it reads 4096-byte chunks until fread
    // returns 0.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

std::optional<pid_t> sessionWindowManager() {
    const char* name = std::getenv("PANEPROBE_WM");
    if (!name || !*name)
        return std::nullopt;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string file = entry.path().filename().string();
        // Only all-digit entries are processes, so stoi never sees text such as "self".
        if (file.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(file);
        const auto record = ProcFs::record(pid);
        // The first match in directory order wins: a sibling of this test with the name
        // PANEPROBE_WM gives.
        if (record && record->ppid == ::getppid() && ProcFs::name(pid) == name)
            return pid;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> windowTitled(const std::string& title) {
    std::istringstream ids(commandOutput("xdotool search --name '^" + title + "$' 2>/dev/null"));
    std::vector<std::uint32_t> found;
    for (std::uint32_t id = 0; ids >> id;)
        found.push_back(id);
    // No match and two or more matches both give nothing.
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

std::optional<std::uint32_t> frameOf(std::uint32_t window) {
    const std::string root =
        commandOutput("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
    std::uint32_t current = window;
    for (int depth = 0; depth < 8; ++depth) {
        const std::string parent =
            commandOutput("xwininfo -children -id " + std::to_string(current) +
                          " | sed -n 's/.*Parent window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
        if (parent.empty())
            return std::nullopt;
        // Both strings come from the same sed pattern, newline included, so they compare as text.
        if (parent == root)
            return current;
        // stoul with base 16 accepts the 0x prefix and stops at the newline.
        current = static_cast<std::uint32_t>(std::stoul(parent, nullptr, 16));
    }
    return std::nullopt;
}

} // namespace paneprobe::test
