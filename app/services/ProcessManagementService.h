#pragma once

#include "app/services/CancellationToken.h"
#include "app/services/ProcessDetails.h"
#include "core/Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

class QObject;

namespace paneprobe {

// The disruptive process actions: a polite quit, a force quit, waiting for
// the exit and relaunching from the bundle. Each quit first re-checks that the
// process is still the inspected one and that the protection policy allows
// touching it. Stateless; main thread only.
namespace ProcessManagementService {

// Why an action failed, as one sentence for the user.
struct ActionError {
    std::string message;
    bool operator==(const ActionError&) const = default;
};

using ActionResult = Result<std::monostate, ActionError>;
using RelaunchResult = Result<std::int32_t, ActionError>;

// The protection policy on the recorded facts, the identity re-check against
// the live process, the policy again with the live executable path, then
// whether the process provably owns the recorded window
// (WindowOwner::connectionReason; and the X server's pids are ours to read
// at all).
ActionResult validate(const ProcessDetails& details);
// Asks the application to quit (WM_DELETE_WINDOW to its windows), or sends
// SIGTERM to a process without an application record. Success only means the
// request was delivered.
ActionResult requestQuit(const ProcessDetails& details);
// Ends the process at once.
ActionResult forceQuit(const ProcessDetails& details);
// The recorded process is gone, also when its pid now belongs to another one.
bool hasExited(const ProcessDetails& details);

// Polls hasExited every 150 ms until it is true (answers true), the token is
// cancelled (answers false) or `timeout` has passed (answers hasExited once
// more). The completion runs on the event loop, never inside the call, and not
// at all once `context` is gone.
void waitForExit(const ProcessDetails& details, std::chrono::milliseconds timeout, QObject* context,
                 std::function<void(bool)> completion, CancellationToken cancellation = {});

// Opens the recorded bundle again (activating it) once it still holds the
// same application: always a new process, which has a window within 30 s. The
// completion gets the new pid, on the event loop, and not at all once
// `context` is gone.
void relaunch(const ProcessDetails& details, QObject* context,
              std::function<void(RelaunchResult)> completion);

} // namespace ProcessManagementService

} // namespace paneprobe
