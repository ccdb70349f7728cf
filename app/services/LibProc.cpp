#include "app/services/LibProc.h"

#include "platform/applications/RunningApplication.h"
#include "platform/process/ProcessHandle.h"

namespace paneprobe::LibProc {

std::optional<ProcessRecord> bsdInfo(std::int32_t pid) {
    return ProcFs::record(pid);
}

std::optional<std::string> path(std::int32_t pid) {
    return ProcFs::executablePath(pid);
}

std::optional<std::string> name(std::int32_t pid) {
    return ProcFs::name(pid);
}

std::optional<ProcessIdentity> identity(std::int32_t pid,
                                        const std::optional<std::string>& bundleIdentifier) {
    // 0 and negative pids name process groups, which would make a pid that
    // no process has look alive.
    if (pid <= 0)
        return std::nullopt;
    if (auto record = bsdInfo(pid)) {
        std::optional<std::string> identifier = bundleIdentifier;
        // The recorded identifier stands while the application still answers
        // to it: which of its windows is in front says nothing of the process.
        if (auto app = RunningApplications::withProcessIdentifier(pid);
            app && app->bundleIdentifier() && !(bundleIdentifier && app->answersTo(*bundleIdentifier)))
            identifier = app->bundleIdentifier();
        return ProcessIdentity{pid, record->startMicros, path(pid), identifier};
    }
    if (!ProcessHandle::exists(pid))
        return std::nullopt;
    return ProcessIdentity{pid, std::nullopt, path(pid), bundleIdentifier};
}

} // namespace paneprobe::LibProc
