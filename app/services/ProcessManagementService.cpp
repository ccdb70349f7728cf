#include "app/services/ProcessManagementService.h"

#include "app/services/ForwardedWindows.h"
#include "app/services/LibProc.h"
#include "app/services/WindowOwner.h"
#include "app/services/Wording.h"
#include "core/ProcessIdentity.h"
#include "core/ProtectionPolicy.h"
#include "platform/applications/RunningApplication.h"
#include "platform/applications/Workspace.h"
#include "platform/desktop/Bundle.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/process/ProcFs.h"
#include "platform/process/ProcessHandle.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <optional>

namespace paneprobe::ProcessManagementService {

namespace {

constexpr std::chrono::milliseconds kExitPollInterval{150};
// A large program's first start may take a while; the restart sheet shows the wait.
constexpr std::chrono::milliseconds kRelaunchTimeout{30'000};

ActionResult success() {
    return ActionResult(std::monostate{});
}

ActionResult failure(std::string message) {
    return ActionResult::failure(ActionError{std::move(message)});
}

std::optional<std::string> blockedReason(const ProcessFacts& facts, const SystemProfile& profile) {
    return ProtectionPolicy::evaluate(facts, profile).reason();
}

// Runs a callable on a later turn of the event loop, bound to the context
// when there is one.
template <class F> void later(std::chrono::milliseconds delay, QObject* context, F&& call) {
    if (context)
        QTimer::singleShot(delay, context, std::forward<F>(call));
    else
        QTimer::singleShot(delay, std::forward<F>(call));
}

// One poll of waitForExit; schedules the next until it has an answer.
struct ExitPoll {
    ProcessDetails details;
    std::chrono::steady_clock::time_point deadline;
    QPointer<QObject> context;
    bool hadContext = false;
    std::function<void(bool)> completion;
    CancellationToken cancellation;

    void operator()() const {
        if (hadContext && !context)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            completion(hasExited(details));
            return;
        }
        if (cancellation.isCancelled()) {
            completion(false);
            return;
        }
        if (hasExited(details)) {
            completion(true);
            return;
        }
        later(kExitPollInterval, context.data(), *this);
    }
};

bool sameIdentifier(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // An empty identifier is no identifier.
    auto normal = [](const std::optional<std::string>& s) { return s && !s->empty() ? s : std::nullopt; };
    return normal(a) == normal(b);
}

} // namespace

ActionResult validate(const ProcessDetails& details) {
    const ProcessFacts facts = details.facts();
    // The Linux desktop's tables and the session's running components.
    const SystemProfile profile = SystemComponents::profile(XConnection::forThisThread());
    if (auto reason = blockedReason(facts, profile))
        return failure(*reason);
    // An ssh client carries windows of programs on other computers.
    if (auto reason = ForwardedWindows::reason(std::nullopt, {}, details))
        return failure(*reason);
    // Pids of another process space name other processes here.
    XConnection& connection = XConnection::forThisThread();
    if (auto reason = WindowOwner::processSpaceReason(connection))
        return failure(*reason);

    const ProcessIdentity recorded{details.pid, details.startMicros, details.executablePath,
                                   details.bundleIdentifier};
    const auto live = LibProc::identity(details.pid, details.bundleIdentifier);
    const IdentityCheck check = IdentityValidator::check(recorded, live);
    if (!check.isSame())
        return failure(check.explanation());

    ProcessFacts liveFacts = facts;
    liveFacts.executablePath = live->executablePath;
    if (auto reason = blockedReason(liveFacts, profile))
        return failure(*reason);
    // A stale or claimed pid can name a process that owns no window; a
    // window's owner holds that window's connection.
    if (auto reason = WindowOwner::connectionReason(details, connection))
        return failure(*reason);
    return success();
}

ActionResult requestQuit(const ProcessDetails& details) {
    // The handle is taken before the check, so that it is on the checked
    // process: a signal through it cannot reach a process that took the pid
    // after the check.
    int error = 0;
    auto handle = ProcessHandle::open(details.pid, &error);
    if (auto valid = validate(details); !valid)
        return valid;
    if (auto app = RunningApplications::withProcessIdentifier(details.pid)) {
        // The windows found belong to the checked process only while it runs
        // and its pid has not passed on: a request to close windows needs no
        // handle, only the start time to match.
        if ((handle && handle->hasExited()) || app->isTerminated() ||
            (details.startMicros && app->startMicros() != details.startMicros))
            return failure(IdentityCheck::exited().explanation());
        if (!app->terminate())
            return failure(details.name + " did not accept the quit request.");
        return success();
    }
    if (!handle)
        return failure(std::string("Could not send the quit signal (") + std::strerror(error) + ").");
    if (int signalError = handle->terminate())
        return failure(std::string("Could not send the quit signal (") + std::strerror(signalError) + ").");
    return success();
}

ActionResult forceQuit(const ProcessDetails& details) {
    // As in requestQuit, the handle is taken before the check, and the signal
    // goes through it alone: whatever holds the pid after the check is never
    // looked up again, so it cannot be hit. SIGKILL is what the application
    // record's force quit sends too.
    int error = 0;
    auto handle = ProcessHandle::open(details.pid, &error);
    if (auto valid = validate(details); !valid)
        return valid;
    if (handle)
        error = handle->forceKill();
    if (!handle || error)
        return failure(std::string("Could not force quit (") + std::strerror(error) + ").");
    return success();
}

bool hasExited(const ProcessDetails& details) {
    // A recorded start time that is absent counts as different.
    auto startDiffers = [&](std::uint64_t liveStart) { return details.startMicros != liveStart; };
    // A zombie has exited, whoever it is; only its parent has not collected it.
    if (ProcFs::isZombie(details.pid))
        return true;
    auto app = RunningApplications::withProcessIdentifier(details.pid);
    if (app && !app->isTerminated()) {
        const auto live = LibProc::identity(details.pid, details.bundleIdentifier);
        if (!live)
            return true;
        if (!live->startMicros)
            return false;
        return startDiffers(*live->startMicros);
    }
    const auto live = LibProc::identity(details.pid, details.bundleIdentifier);
    if (!live)
        return true;
    if (live->startMicros && startDiffers(*live->startMicros))
        return true;
    return !ProcessHandle::exists(details.pid);
}

void waitForExit(const ProcessDetails& details, std::chrono::milliseconds timeout, QObject* context,
                 std::function<void(bool)> completion, CancellationToken cancellation) {
    ExitPoll poll{details,
                  std::chrono::steady_clock::now() + timeout,
                  context,
                  context != nullptr,
                  std::move(completion),
                  std::move(cancellation)};
    later(std::chrono::milliseconds(0), context, std::move(poll));
}

void relaunch(const ProcessDetails& details, QObject* context,
              std::function<void(RelaunchResult)> completion) {
    auto fail = [&](std::string message) {
        later(std::chrono::milliseconds(0), context, [completion, message = std::move(message)] {
            completion(RelaunchResult::failure(ActionError{message}));
        });
    };
    if (!details.bundlePath) {
        fail(Wording::table().noBundleToRelaunch);
        return;
    }
    const std::string& path = *details.bundlePath;
    auto bundle = Bundle::open(path);
    if (!bundle || !sameIdentifier(bundle->bundleIdentifier(), details.bundleIdentifier)) {
        fail("The application at " + path + " is no longer the one that was running.");
        return;
    }
    // Always a new process: another instance of the same application (a
    // second terminal, say) is no relaunch of this one.
    OpenConfiguration configuration;
    configuration.activates = true;
    configuration.createsNewApplicationInstance = true;
    Workspace::openApplication(
        path, configuration, context,
        [completion, name = details.name](Result<RunningApplication, WorkspaceError> opened) {
            if (!opened) {
                completion(RelaunchResult::failure(
                    ActionError{"Could not relaunch " + name + ": " + opened.error().localizedDescription}));
                return;
            }
            completion(opened.value().processIdentifier());
        },
        kRelaunchTimeout);
}

} // namespace paneprobe::ProcessManagementService
