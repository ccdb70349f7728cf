#include "app/shell/InspectionSessions.h"

namespace paneprobe {

void UnavailableInspectionSessions::startInteractive(const AppSettings&, Completion completion)
{
    completion(std::nullopt);
}

void UnavailableInspectionSessions::startTimed(const AppSettings&, int, Completion completion)
{
    completion(std::nullopt);
}

std::unique_ptr<InspectionSessions> makeInspectionSessions()
{
    return std::make_unique<UnavailableInspectionSessions>();
}

} // namespace paneprobe
