#pragma once

#include "app/shell/AppController.h"
#include "app/shell/Application.h"

#include <memory>

namespace paneprobe::test {

// The program's controller, launched as the application launches it.
inline std::unique_ptr<AppController> launchController() {
    auto controller = std::make_unique<AppController>();
    Application::shared().setDelegate(controller.get());
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    return controller;
}

// Ends a launched controller as the application does when it quits; nothing
// when none was launched.
inline void terminateController(std::unique_ptr<AppController>& controller) {
    if (!controller)
        return;
    controller->applicationWillTerminate();
    Application::shared().setDelegate(nullptr);
    controller.reset();
}

} // namespace paneprobe::test
