#pragma once

#include "core/ProcessIdentity.h"
#include "platform/process/ProcFs.h"

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// Thin wrappers over the kernel's process information (/proc here).
namespace LibProc {

// The process record (ppid, uid, start time); absent when the process is gone
// or its record cannot be read.
std::optional<ProcessRecord> bsdInfo(std::int32_t pid);
// Executable path; absent when it cannot be read.
std::optional<std::string> path(std::int32_t pid);
// Short process name; absent when it cannot be read.
std::optional<std::string> name(std::int32_t pid);
// The live identity that the re-checks compare with the recorded one; absent
// when no process has the pid. A process whose record is denied still has an
// identity, without a start time. The identifier is the application
// record's, or the given one when the record also answers to it.
std::optional<ProcessIdentity> identity(std::int32_t pid, const std::optional<std::string>& bundleIdentifier);

} // namespace LibProc

} // namespace paneprobe
