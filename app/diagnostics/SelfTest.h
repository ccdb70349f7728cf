#pragma once

#include "app/shell/ApplicationDelegate.h"

#include <QString>

namespace paneprobe {

// The self-test launch mode. This build has no self-test: it says so and
// ends with a failure status.
class SelfTest : public ApplicationDelegate {
public:
    explicit SelfTest(QString fixturePath) : fixturePath_(std::move(fixturePath)) {}

    const QString& fixturePath() const { return fixturePath_; }
    void applicationDidFinishLaunching() override;

private:
    QString fixturePath_;
};

} // namespace paneprobe
