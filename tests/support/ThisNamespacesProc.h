#pragma once

#include "app/services/ProcessMetadataService.h"
#include "platform/process/ProcFs.h"

namespace paneprobe::test {

// The facts of a pid read from this pid space's /proc, as a caller that did
// not ask whose pids the X server reports would have them.
class ThisNamespacesProc final : public ProcessMetadataService::Sources {
  public:
    std::optional<ProcessRecord> bsdInfo(std::int32_t pid) const override { return ProcFs::record(pid); }
    std::optional<std::uint64_t> startMicros(std::int32_t pid) const override {
        return ProcFs::startMicros(pid);
    }
    std::optional<std::string> path(std::int32_t pid) const override { return ProcFs::executablePath(pid); }
    std::optional<std::string> name(std::int32_t pid) const override { return ProcFs::name(pid); }
};

} // namespace paneprobe::test
