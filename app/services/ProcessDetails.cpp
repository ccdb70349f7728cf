#include "app/services/ProcessDetails.h"

#include <unistd.h>

namespace paneprobe {

ProcessFacts ProcessDetails::facts() const {
    return ProcessFacts{
        pid, name, executablePath, uid, std::uint32_t(getuid()), std::int32_t(getpid()), processName};
}

} // namespace paneprobe
