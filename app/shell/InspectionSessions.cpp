/*
 * Creates the desktop implementation of InspectionSessions, owned by the caller.
 */
#include "app/shell/InspectionSessions.h"

#include "app/inspection/DesktopInspectionSessions.h"

namespace paneprobe {

std::unique_ptr<InspectionSessions> makeInspectionSessions()
{
    return std::make_unique<DesktopInspectionSessions>();
}

} // namespace paneprobe
