// The version texts of this program and of the running system.
#pragma once

#include "core/Value.h"

#include <string>
#include <string_view>

namespace paneprobe::DetailBuilder {

// This program's Info values: its bundle's when it runs from one, else the
// version and build built in.
const Dictionary& mainBundleInfo();

// "Paneprobe <version> (<build>)" of this program: from its bundle when it
// runs from one, else from the values built in.
std::string appVersionString();
// The same text from a bundle's Info values: "dev" and "0" stand in for a
// version and build that are missing or not text.
std::string appVersionString(const Dictionary& info);

// The running kernel's version as "<major>.<minor>.<patch>".
std::string macOSVersion();
// The leading numeric parts of a kernel release ("6.1.0-18-amd64" gives
// "6.1.0"); missing parts are 0.
std::string macOSVersion(std::string_view release);

} // namespace paneprobe::DetailBuilder
