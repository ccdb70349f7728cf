#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The environment the programs we start receive. Their PATH keeps only its
// absolute folders: they start in the home folder (or wherever a program
// changes to), where an empty or relative entry would find a file planted
// there.
namespace ChildEnvironment {

// PATH without its empty and relative entries, in order; the system's
// folders when none is left (an empty PATH would search the working folder).
std::string absoluteSearchPath(std::string_view path);

// This process's environment as "NAME=value" texts, PATH made absolute.
std::vector<std::string> forChild();

// Makes this process's own PATH absolute, for the children that Qt starts
// (URL handlers, the file manager). Call it before any other thread runs.
void makeOwnSearchPathAbsolute();

} // namespace ChildEnvironment

} // namespace paneprobe
