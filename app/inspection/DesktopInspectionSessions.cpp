/*
 * Carries out the application's inspection sessions by handing each call to the interactive
 * InspectionSession, the TimedCaptureSession or the shared HighlightFlasher. Starting a session
 * creates it with the settings and the completion and starts it at once. Cancelling reaches
 * whichever session of that kind is current, so this class keeps no handles of its own.
 * makeInspectionSessions returns a new instance.
 */
#include "app/inspection/DesktopInspectionSessions.h"

#include "app/detail/HighlightFlasher.h"
#include "app/inspection/InspectionSession.h"
#include "app/inspection/TimedCaptureSession.h"

namespace paneprobe {

namespace {

// Cancels the current session of a kind: its completion receives nothing.
template <class Session> void endCurrent() {
    // When no session of that kind is current, nothing happens.
    if (const auto session = Session::current()) {
        session->cancel();
    }
}

} // namespace

void DesktopInspectionSessions::startInteractive(const AppSettings& settings, Completion completion) {
    InspectionSession::create(settings, std::move(completion))->start();
}

void DesktopInspectionSessions::startTimed(const AppSettings& settings, int delaySeconds,
                                           Completion completion) {
    TimedCaptureSession::create(settings, delaySeconds, std::move(completion))->start();
}

void DesktopInspectionSessions::cancelInteractive() {
    endCurrent<InspectionSession>();
}

void DesktopInspectionSessions::cancelTimed() {
    endCurrent<TimedCaptureSession>();
}

void DesktopInspectionSessions::hideHighlightFlash() {
    HighlightFlasher::shared().hide();
}

std::unique_ptr<InspectionSessions> makeInspectionSessions() {
    return std::make_unique<DesktopInspectionSessions>();
}

} // namespace paneprobe
