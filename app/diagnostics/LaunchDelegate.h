#pragma once

#include "app/shell/ApplicationDelegate.h"
#include "app/shell/LaunchMode.h"

#include <memory>

namespace paneprobe::LaunchMode {

// The delegate that drives the process for a choice: the self-test, the
// screenshot tour or the normal application's controller. Made on the main
// thread, before the event loop runs.
std::unique_ptr<ApplicationDelegate> makeDelegate(const Choice& choice);

} // namespace paneprobe::LaunchMode
