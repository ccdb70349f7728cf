// The system is reached through platform/ alone: core/ and app/ include no
// system interface headers, and every include names its path from the top of
// the tree, so that the layer probes see it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
    return path == "unistd.h" || path == "fcntl.h";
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

TEST(IncludeBoundary, FindsSystemAndRelativeIncludes) {
    using Found = std::vector<std::string>;
    const std::pair<const char*, Found> cases[] = {
        {"#include <unistd.h>", {"<unistd.h>"}},
        {"#include <fcntl.h>", {"<fcntl.h>"}},
        {"#include <sys/stat.h>", {"<sys/stat.h>"}},
        {"#include <xcb/xcb.h>", {"<xcb/xcb.h>"}},
        {"#include <X11/Xlib.h>", {"<X11/Xlib.h>"}},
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

TEST(IncludeBoundary, CoreAndAppLeaveTheSystemToPlatform) {
    const fs::path root = PANEPROBE_SOURCE_DIR;
    std::size_t scanned = 0;
    for (const char* folder : {"core", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            const std::string name = fs::relative(path, root).generic_string();
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            ++scanned;
            for (const std::string& include : boundaryIncludes(text.str()))
                ADD_FAILURE() << name << " includes " << include;
        }
    }
    // The source tree was found.
    EXPECT_GT(scanned, 0u);
}

} // namespace
