#pragma once

#include "app/shell/InspectionSessions.h"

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

} // namespace paneprobe
