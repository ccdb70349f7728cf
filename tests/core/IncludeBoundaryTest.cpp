// The system is reached through platform/ alone: core/ and app/ include no
// system interface headers and send no signal themselves, and every include
// names its path from the top of the tree, so that the layer probes see it.
// Inside platform/, no folder includes one above it.

#include "SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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

struct Include {
    std::string_view path;    // between the quotes or angle brackets
    std::string_view written; // with them
    bool angled = false;
};

// The includes of a source text, in order.
std::vector<Include> includesOf(std::string_view source) {
    std::vector<Include> found;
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
        found.push_back({line.substr(1, close - 1), line.substr(0, close + 1), angled});
    }
    return found;
}

// The includes of a source text that cross the boundary, as written.
std::vector<std::string> boundaryIncludes(std::string_view source) {
    std::vector<std::string> found;
    for (const Include& include : includesOf(source)) {
        if (crossesTheBoundary(include.path, include.angled))
            found.emplace_back(include.written);
    }
    return found;
}

// The folders of platform/ from the bottom up; "" is its top, the files that
// all of them share.
constexpr std::string_view platformFolders[] = {"", "x11", "process", "desktop", "applications"};

// The place in platformFolders of the folder that holds a path below
// platform/; none outside platform/ or in a folder not listed.
std::optional<std::size_t> platformRank(std::string_view path) {
    if (!path.starts_with("platform/"))
        return std::nullopt;
    path.remove_prefix(9);
    const std::size_t slash = path.find('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const auto* found = std::find(std::begin(platformFolders), std::end(platformFolders), folder);
    if (found == std::end(platformFolders))
        return std::nullopt;
    return static_cast<std::size_t>(found - std::begin(platformFolders));
}

// The includes, as written, of a source at `path` in platform/ that name a
// platform folder above the source's own, or one that is not listed.
std::vector<std::string> upwardIncludes(std::string_view path, std::string_view source) {
    const std::optional<std::size_t> own = platformRank(path);
    std::vector<std::string> found;
    for (const Include& include : includesOf(source)) {
        if (include.angled || !include.path.starts_with("platform/"))
            continue;
        const std::optional<std::size_t> rank = platformRank(include.path);
        if (!own || !rank || *rank > *own)
            found.emplace_back(include.written);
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

TEST(IncludeBoundary, FindsPlatformIncludesThatRunUpwards) {
    using Found = std::vector<std::string>;
    const std::tuple<const char*, const char*, Found> cases[] = {
        // Down and sideways: to the shared top, a lower folder, the own folder.
        {"platform/Logging.cpp", "#include \"platform/UniqueFd.h\"", {}},
        {"platform/x11/XConnection.cpp", "#include \"platform/Logging.h\"", {}},
        {"platform/process/ProcFs.cpp", "#include \"platform/x11/XConnection.h\"", {}},
        {"platform/desktop/Bundle.h", "#include \"platform/process/ProcFs.h\"", {}},
        {"platform/applications/Workspace.cpp", "#include \"platform/desktop/Bundle.h\"", {}},
        {"platform/x11/XGrabs.cpp", "#include \"platform/x11/XKeyboard.h\"", {}},
        {"platform/x11/XGrabs.cpp", "#include \"core/Result.h\"\n#include <QString>", {}},
        // Up.
        {"platform/Logging.cpp",
         "#include \"platform/x11/XConnection.h\"",
         {"\"platform/x11/XConnection.h\""}},
        {"platform/x11/XConnection.h",
         "#include \"platform/process/ProcFs.h\"",
         {"\"platform/process/ProcFs.h\""}},
        {"platform/process/ProcFs.cpp",
         "#include \"platform/desktop/Bundle.h\"",
         {"\"platform/desktop/Bundle.h\""}},
        {"platform/desktop/Bundle.cpp",
         "#include \"platform/applications/Workspace.h\"",
         {"\"platform/applications/Workspace.h\""}},
        // A folder that has no place in the order yet, as a source or included.
        {"platform/x11/XGrabs.cpp", "#include \"platform/audio/Mixer.h\"", {"\"platform/audio/Mixer.h\""}},
        {"platform/audio/Mixer.cpp", "#include \"platform/Logging.h\"", {"\"platform/Logging.h\""}},
    };
    for (const auto& [path, source, expected] : cases)
        EXPECT_EQ(upwardIncludes(path, source), expected) << path << ": " << source;
}

TEST(IncludeBoundary, PlatformFoldersIncludeOnlyDownwards) {
    const std::size_t read =
        paneprobe::test::forEachSource({"platform"}, [](const std::string& path, const std::string& text) {
            if (!platformRank(path))
                ADD_FAILURE() << path << " is in no folder of the platform's order";
            for (const std::string& include : upwardIncludes(path, text))
                ADD_FAILURE() << path << " includes " << include << " from above its folder";
        });
    EXPECT_GT(read, 0u);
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
