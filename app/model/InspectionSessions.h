#pragma once

#include "app/model/InspectionResult.h"
#include "core/AppSettings.h"

#include <functional>
#include <memory>
#include <optional>

namespace paneprobe {

// What the application controller needs of the inspection sessions and the
// highlight flasher. The controller keeps the busy state, hides and restores
// its windows and takes the results; an implementation only runs sessions.
//
// Tests put their own in its place. Everything is called on the main thread.
class InspectionSessions {
  public:
    // Receives the result, or nothing when the session was cancelled. Called
    // at most once per session, on the main thread, after its panels are gone.
    using Completion = std::function<void(std::optional<InspectionResult>)>;

    virtual ~InspectionSessions() = default;

    // Creates an interactive session on a copy of the settings and starts it
    // at once. The controller calls this on a later turn of the event loop
    // than the request, after it has hidden its windows.
    virtual void startInteractive(const AppSettings& settings, Completion completion) = 0;
    // Creates a timed capture with that delay in seconds and starts it at once.
    virtual void startTimed(const AppSettings& settings, int delaySeconds, Completion completion) = 0;
    // When an interactive session is current and has not finished: ends it,
    // then calls its completion with no result. Otherwise nothing.
    virtual void cancelInteractive() = 0;
    // The same for the current timed capture.
    virtual void cancelTimed() = 0;
    // Hides the highlight flash at once, when one is shown.
    virtual void hideHighlightFlash() = 0;
};

// The sessions the application runs: the desktop's inspection, timed
// capture and highlight flasher (DesktopInspectionSessions).
std::unique_ptr<InspectionSessions> makeInspectionSessions();

} // namespace paneprobe
