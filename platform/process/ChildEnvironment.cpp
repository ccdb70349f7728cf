// The environment of the programs we start: a PATH of absolute folders only.
#include "platform/process/ChildEnvironment.h"

#include <cstdlib>

extern char** environ;

namespace paneprobe::ChildEnvironment {

// Splits on colons and keeps only entries starting with '/', in their order; empty and relative
// entries are dropped, so "bin::/usr/bin:./x:/bin" becomes "/usr/bin:/bin". When nothing remains,
// a fixed default list is returned.
std::string absoluteSearchPath(std::string_view path) {
    std::string absolute;
    while (!path.empty()) {
        const auto colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue;
        if (!absolute.empty())
            absolute += ':';
        absolute += folder;
    }
    return absolute.empty() ? std::string("/usr/local/bin:/usr/bin:/bin") : absolute;
}

std::vector<std::string> forChild() {
    std::vector<std::string> variables;
    // Every variable is copied unchanged except PATH, which is rewritten; if there is no PATH,
    // none is added.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("PATH="))
            variables.push_back("PATH=" + absoluteSearchPath(variable.substr(5)));
        else
            variables.emplace_back(variable);
    }
    return variables;
}

void makeOwnSearchPathAbsolute() {
    const char* path = std::getenv("PATH");
    if (!path)
        return;
    const std::string absolute = absoluteSearchPath(path);
    // The environment is touched only when the rewrite changed something, such as dropping a
    // relative entry.
    if (absolute != path)
        ::setenv("PATH", absolute.c_str(), 1);
}

} // namespace paneprobe::ChildEnvironment
