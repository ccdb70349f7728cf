#pragma once

#include "app/shell/ApplicationDelegate.h"

#include <QString>

namespace paneprobe {

// The screenshot tour launch mode. This build has no tour: it says so and
// ends with a failure status.
class ScreenshotTour : public ApplicationDelegate {
public:
    ScreenshotTour(QString fixturePath, QString outputPath)
        : fixturePath_(std::move(fixturePath)), outputPath_(std::move(outputPath))
    {
    }

    void applicationDidFinishLaunching() override;

private:
    QString fixturePath_;
    QString outputPath_;
};

} // namespace paneprobe
