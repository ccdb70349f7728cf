// The system is reached through platform/ alone: core/ and app/ include no
// system interface headers and send no signal themselves, and every include
// names its path from the top of the tree, so that the layer probes see it.

#include "SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Whether an include path reaches past the layers: a system interface header,
// or a path relative to the including file.
bool crossesTheBoundary(std::string_view path, bool angled) {
    if (path.find("../") != std::string_view::npos || path.starts_with("./"))
        return true;
    if (!angled)
        return false;
    for (std::string_view folder : {"sys/", "xcb/", "X11/"}) {
        if (path.starts_with(folder))
            return true;
    }
    for (std::string_view header : {"unistd.h", "fcntl.h", "csignal", "signal.h", "spawn.h", "pwd.h"}) {
        if (path == header)
            return true;
    }
    return false;
}

// The includes of a source text that cross the boundary, as written.
std::vector<std::string> boundaryIncludes(std::string_view source) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(start, end - start);
        start = end + 1;

        auto skipBlanks = [&line] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
        };
        skipBlanks();
        if (!line.starts_with('#'))
            continue;
        line.remove_prefix(1);
        skipBlanks();
        if (!line.starts_with("include"))
            continue;
        line.remove_prefix(7);
        skipBlanks();
        if (line.empty() || (line.front() != '<' && line.front() != '"'))
            continue;
        const bool angled = line.front() == '<';
        const std::size_t close = line.find(angled ? '>' : '"', 1);
        if (close == std::string_view::npos)
            continue;
        if (crossesTheBoundary(line.substr(1, close - 1), angled))
            found.emplace_back(line.substr(0, close + 1));
    }
    return found;
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The calls of the system's signal functions in a source text, by name. A
// member function of the same name (handle.kill(), Process::kill()) is no
// such call.
std::vector<std::string> signalCalls(std::string_view source) {
    static constexpr std::string_view names[] = {"kill",     "killpg",       "tgkill",           "tkill",
                                                 "sigqueue", "pthread_kill", "pidfd_send_signal"};
    const std::string code = paneprobe::test::codeOnly(source);
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i < code.size()) {
        if (!isIdentifierChar(code[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < code.size() && isIdentifierChar(code[i]))
            ++i;
        const std::string_view name = std::string_view(code).substr(start, i - start);
        if (std::find(std::begin(names), std::end(names), name) == std::end(names))
            continue;
        std::size_t next = i;
        while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next])))
            ++next;
        if (next == code.size() || code[next] != '(')
            continue;
        std::size_t before = start;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])))
            --before;
        const std::string_view head = std::string_view(code).substr(0, before);
        if (head.ends_with('.') || head.ends_with("->"))
            continue;
        if (head.ends_with("::")) {
            std::size_t scope = before - 2;
            while (scope > 0 && std::isspace(static_cast<unsigned char>(code[scope - 1])))
                --scope;
            // Qualified by a class or namespace; "::kill" alone is the system's.
            if (scope > 0 && (isIdentifierChar(code[scope - 1]) || code[scope - 1] == '>'))
                continue;
        }
        found.emplace_back(name);
    }
    return found;
}

TEST(IncludeBoundary, FindsSystemAndRelativeIncludes) {
    using Found = std::vector<std::string>;
    const std::pair<const char*, Found> cases[] = {
        {"#include <unistd.h>", {"<unistd.h>"}},
        {"#include <fcntl.h>", {"<fcntl.h>"}},
        {"#include <sys/stat.h>", {"<sys/stat.h>"}},
        {"#include <xcb/xcb.h>", {"<xcb/xcb.h>"}},
        {"#include <X11/Xlib.h>", {"<X11/Xlib.h>"}},
        {"#include <csignal>", {"<csignal>"}},
        {"#include <signal.h>", {"<signal.h>"}},
        {"#include <spawn.h>", {"<spawn.h>"}},
        {"#include <pwd.h>", {"<pwd.h>"}},
        {"  #  include   <sys/socket.h> // spaced out", {"<sys/socket.h>"}},
        {"#\tinclude\t<unistd.h>", {"<unistd.h>"}},
        {"#include \"../platform/ProcFs.h\"", {"\"../platform/ProcFs.h\""}},
        {"#include \"./Local.h\"", {"\"./Local.h\""}},
        {"#include \"app/ui/../../platform/ProcFs.h\"", {"\"app/ui/../../platform/ProcFs.h\""}},
        {"#include <../secret.h>", {"<../secret.h>"}},
        // The layers' own headers, the standard library and other libraries.
        {"#include \"platform/ProcFs.h\"", {}},
        {"#include <QWidget>", {}},
        {"#include <utf8proc.h>", {}},
        {"#include <cstdio>", {}},
        {"#include <csignals>", {}},
        {"#include \"signal.h\"", {}},
        {"#include \"sys/Local.h\"", {}},
        {"#include <mysys/stat.h>", {}},
        // Not an include.
        {"// #include <unistd.h> was moved", {}},
        {"auto s = \"#include <unistd.h>\";", {}},
        {"#define INCLUDE <unistd.h>", {}},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(boundaryIncludes(source), expected) << source;

    EXPECT_EQ(boundaryIncludes("#include <QString>\n#include <unistd.h>\n\n#include \"../x.h\"\n"),
              (Found{"<unistd.h>", "\"../x.h\""}));
}

TEST(IncludeBoundary, FindsSignalCalls) {
    using Found = std::vector<std::string>;
    const std::pair<const char*, Found> cases[] = {
        {"kill(pid, SIGKILL);", {"kill"}},
        {"if (::kill(pid, 0) != 0)", {"kill"}},
        {"return kill (pid, 0) == 0;", {"kill"}},
        {"x = :: kill(pid, 0);", {"kill"}},
        {"tgkill(tgid, tid, 9); tkill(tid, 9);", {"tgkill", "tkill"}},
        {"killpg(group, 15); sigqueue(pid, 10, value);", {"killpg", "sigqueue"}},
        {"pthread_kill(thread, 10);", {"pthread_kill"}},
        {"syscall(424, fd, 9); pidfd_send_signal(fd, 9, nullptr, 0);", {"pidfd_send_signal"}},
        {"a = b\n    * kill(pid, 9);", {"kill"}},
        // Member functions of that name, other names, and no calls.
        {"process.kill();", {}},
        {"handle->kill();", {}},
        {"QProcess::kill(); Handle<int>::kill();", {}},
        {"handle->forceKill(); skill(1); killed(2); kill_(3);", {}},
        {"auto probe = kill;", {}},
        // Comments and texts.
        {"// kill(pid, 0) takes 0 as a group", {}},
        {"/* kill(pid, 9) */ int a;", {}},
        {"auto s = \"kill(pid, 9)\";", {}},
        {"auto s = \"a \\\" kill(pid, 9)\";", {}},
        {"char c = '\"'; int a;", {}},
        {"char c = '\"'; kill(pid, 9);", {"kill"}},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(signalCalls(source), expected) << source;
}

TEST(IncludeBoundary, CoreAndAppLeaveTheSystemToPlatform) {
    const std::size_t read =
        paneprobe::test::forEachSource({"core", "app"}, [](const std::string& path, const std::string& text) {
            for (const std::string& include : boundaryIncludes(text))
                ADD_FAILURE() << path << " includes " << include;
            for (const std::string& call : signalCalls(text))
                ADD_FAILURE() << path << " calls " << call << "()";
        });
    // The source tree was found.
    EXPECT_GT(read, 0u);
}

} // namespace
