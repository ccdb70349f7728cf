/*
 * Builds the live environment by wiring each member to a desktop service, and supplies the steps a
 * session repeats on each update. It reads the windows and their owners together as one snapshot,
 * picks the point to rank, and ranks the snapshot at that point with the settings' filter and
 * preference.
 */
#include "app/inspection/InspectionEnvironment.h"

#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/applications/RunningApplication.h"

namespace paneprobe {

InspectionEnvironment InspectionEnvironment::system() {
    InspectionEnvironment environment;
    environment.now = [] { return Clock::now(); };
    environment.displays = [] { return DisplayService::displays(); };
    environment.screens = [] { return Displays::monitors(); };
    environment.mouseLocation = [] { return DisplayService::mouseLocation(); };
    environment.windows = [] {
        return WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
    };
    // Only each owner's traits are kept, keyed by pid, because that is all the ranker receives.
    environment.owners = [](const std::vector<WindowInfo>& windows) {
        Owners owners;
        for (const auto& [pid, info] : OwnerDirectory::shared().owners(windows)) {
            owners.emplace(pid, info.traits);
        }
        return owners;
    };
    environment.applicationIcon = [](std::int32_t pid) {
        const auto application = RunningApplications::withProcessIdentifier(pid);
        // A pid with no running application gives a null icon.
        return application ? application->icon() : QIcon();
    };
    return environment;
}

Point InspectionEnvironment::pointer(Point mouse) {
    return DisplayService::pointerOverride.value_or(mouse);
}

InspectionEnvironment::Snapshot InspectionEnvironment::snapshot() const {
    Snapshot snapshot;
    snapshot.windows = windows();
    // Owners are looked up from the windows just read, so both halves of the snapshot describe the
    // same list.
    snapshot.owners = owners(snapshot.windows);
    return snapshot;
}

CandidateResult InspectionEnvironment::rank(const AppSettings& settings, const Snapshot& snapshot,
                                            Point point, const std::vector<DisplayInfo>& displays) {
    return CandidateRanker::rank(snapshot.windows, point, displays, snapshot.owners,
                                 settings.candidateFilter(), settings.rankingPreference);
}

} // namespace paneprobe
