/*
 * Builds the protection policy's input from this record, plus this program's real user id and pid
 * read at call time.
 */
#include "app/services/ProcessDetails.h"

#include "platform/ThisProcess.h"

namespace paneprobe {

ProcessFacts ProcessDetails::facts() const {
    const std::uint32_t ownUid = ThisProcess::realUid();
    return ProcessFacts{pid, name, executablePath, uid, ownUid, ThisProcess::pid(), processName};
}

} // namespace paneprobe
