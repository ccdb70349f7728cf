#pragma once

#include "app/model/InspectionSessions.h"

#include <memory>

namespace paneprobe {

// The application controller's sessions on the desktop: the point-and-click
// inspection, the timed capture and the shared highlight flasher.
class DesktopInspectionSessions final : public InspectionSessions {
  public:
    void startInteractive(const AppSettings& settings, Completion completion) override;
    void startTimed(const AppSettings& settings, int delaySeconds, Completion completion) override;
    void cancelInteractive() override;
    void cancelTimed() override;
    void hideHighlightFlash() override;
};

// The sessions the application runs: the desktop's inspection, timed
// capture and highlight flasher.
std::unique_ptr<InspectionSessions> makeInspectionSessions();

} // namespace paneprobe
