#include "app/detail/WindowDetailModel.h"

#include "app/services/DetailBuilder.h"
#include "app/services/ForwardedWindows.h"
#include "app/services/PermissionService.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "app/services/WindowOwner.h"
#include "app/ui/AppIcon.h"
#include "core/WindowInfoParser.h"
#include "platform/applications/WindowServer.h"
#include "platform/desktop/SystemComponents.h"

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace paneprobe {

WindowDetailModel::WindowDetailModel(WindowInfo window, std::vector<WindowInfo> snapshot,
                                     std::vector<Candidate> candidates, std::vector<DisplayInfo> displays,
                                     QObject* parent)
    : WindowDetailModel(std::move(window), std::move(snapshot), std::move(candidates), std::move(displays),
                        Options{}, parent) {}

WindowDetailModel::WindowDetailModel(WindowInfo window, std::vector<WindowInfo> snapshot,
                                     std::vector<Candidate> candidates, std::vector<DisplayInfo> displays,
                                     Options options, QObject* parent)
    : QObject(parent), window_(std::move(window)), snapshot_(std::move(snapshot)),
      candidates_(std::move(candidates)), displays_(std::move(displays)), options_(std::move(options)) {
    rebuild();
}

WindowDetailModel::~WindowDetailModel() {
    // The gathering itself cannot be stopped; its result is dropped with the
    // watcher.
    if (loadTask_)
        loadTask_->cancel();
}

std::string WindowDetailModel::appName() const {
    if (process_)
        return process_->name;
    if (window_.ownerName)
        return *window_.ownerName;
    return window_.pidText();
}

QIcon WindowDetailModel::icon() const {
    if (!icon_) {
        std::optional<std::string> path;
        if (process_)
            path = process_->bundlePath ? process_->bundlePath : process_->executablePath;
        icon_ = appIcon(window_.ownerPID, path);
    }
    return *icon_;
}

Protection WindowDetailModel::protection() const {
    if (withheld_)
        return Protection::blocked(*withheld_);
    if (!process_)
        return Protection::blocked("Process information is not available.");
    // A claim names no process at all.
    if (claimed_ && notConnected_)
        return Protection::blocked(*notConnected_);
    if (auto reason = forwardedReason())
        return Protection::blocked(*reason);
    // The session's window manager, compositor, panels and desktop count as
    // critical too.
    if (!systemProfile_)
        systemProfile_ = SystemComponents::profile();
    // Who the process is comes before what it holds: the connections of
    // root's and other users' processes cannot be read.
    Protection policy = ProtectionPolicy::evaluate(process_->facts(), *systemProfile_);
    if (policy.isAllowed() && notConnected_)
        return Protection::blocked(*notConnected_);
    return policy;
}

const std::optional<std::string>& WindowDetailModel::forwardedReason() const {
    static const std::optional<std::string> none;
    if (!process_)
        return none;
    // Read once, as the profile.
    if (!forwarded_)
        forwarded_ = ForwardedWindows::reason(window_.id, *process_);
    return *forwarded_;
}

std::vector<DetailProperty> WindowDetailModel::visibleProperties(bool advanced) const {
    if (advanced)
        return properties_;
    std::vector<DetailProperty> visible;
    std::copy_if(properties_.begin(), properties_.end(), std::back_inserter(visible),
                 [](const DetailProperty& property) { return !property.advanced; });
    return visible;
}

std::vector<WindowInfo> WindowDetailModel::sameProcessWindows() const {
    auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    std::erase_if(windows, [pid = window_.ownerPID](const WindowInfo& w) { return w.ownerPID != pid; });
    return windows;
}

DiagnosticReport WindowDetailModel::report() const {
    return DetailBuilder::report(window_, process_, properties_, insights_, candidates_);
}

bool WindowDetailModel::isListed(const WindowInfo& window) {
    const auto listed = WindowInfoParser::parseList(
        WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionIncludingWindow, window.id));
    // The X server hands a freed client's window ids to the next client, so
    // the id alone could name a window of another process.
    return std::any_of(listed.begin(), listed.end(), [&window](const WindowInfo& w) {
        return w.id == window.id && w.ownerPID == window.ownerPID;
    });
}

WindowDetailModel::Hold::Hold(WindowDetailModel* model) : model_(model) {
    if (model_)
        ++model_->holds_;
}

WindowDetailModel::Hold::~Hold() {
    if (model_ && --model_->holds_ == 0 && model_->retired_)
        model_->deleteLater();
}

void WindowDetailModel::retire() {
    if (retired_)
        return;
    retired_ = true;
    emit retired();
    if (holds_ == 0)
        deleteLater();
}

void WindowDetailModel::rebuild() {
    const bool titlesAvailable = PermissionService::isGranted(PermissionService::Kind::screenRecording);
    auto properties = DetailBuilder::properties(window_, process_, displays_, titlesAvailable);
    for (DetailProperty& property : properties) {
        // The process section says why it is empty.
        if (property.key == "proc.exe" && (withheld_ || notConnected_))
            property.note = withheld_ ? withheld_ : notConnected_;
        if (claimed_ && property.key == "win.pid") {
            property.source = DetailProperty::Source::inferred;
            property.note = WindowOwner::claimedNote();
        }
    }
    setProperties(std::move(properties));

    InsightContext context;
    context.window = window_;
    context.allWindows = snapshot_.empty() ? std::vector<WindowInfo>{window_} : snapshot_;
    if (!candidates_.empty())
        context.windowsAtPoint = static_cast<std::int64_t>(candidates_.size());
    context.displays = displays_;
    context.owner.isSystem = process_ && process_->isSystem;
    context.owner.isBackground = process_ && !process_->isRegularApp;
    context.ownerName = appName();
    context.titlesAvailable = titlesAvailable;
    setInsights(InsightEngine::insights(context));
}

void WindowDetailModel::load() {
    if (loadStarted_)
        return;
    loadStarted_ = true;
    // No pid from the server is ours to read, or the window has none: no
    // facts of any process.
    withheld_ = window_.hasOwnerPID() ? WindowOwner::processSpaceReason(XConnection::shared())
                                      : WindowOwner::unreportedReason();
    if (withheld_) {
        finishLoad({});
        return;
    }
    DetailsGatherer gather = options_.gatherDetails;
    if (!gather) {
        gather = [](std::int32_t pid, const std::optional<std::string>& fallbackName) {
            return ProcessMetadataService::details(pid, fallbackName);
        };
    }
    loadTask_ = std::make_unique<QFutureWatcher<Loaded>>();
    connect(loadTask_.get(), &QFutureWatcherBase::finished, this, [this] {
        if (loadTask_->isCanceled())
            return;
        finishLoad(loadTask_->result());
    });
    // Off the main thread, the ownership proof too (it reads every
    // process's descriptors); away from it the platform layer opens an X
    // connection of that thread.
    loadTask_->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(),
                          [gather, pid = window_.ownerPID, name = window_.ownerName, window = window_.id] {
                              auto details = gather(pid, name);
                              // Asked after the gathering, which may open this
                              // thread's connection anew.
                              return owned(std::move(details), window, XConnection::forThisThread());
                          }));
}

WindowDetailModel::Loaded WindowDetailModel::owned(std::optional<ProcessDetails> details,
                                                   std::uint32_t window, XConnection& connection) {
    Loaded loaded;
    // The process actions are checked against this window's connection.
    if (details)
        details->window = window;
    // Without a display there is nothing to tell; the action's own check
    // still refuses then.
    if (connection.isConnected()) {
        loaded.claimed = WindowOwner::isClaimed(window, connection);
        if (details)
            loaded.notConnected = WindowOwner::connectionReason(*details, connection);
    }
    loaded.details = std::move(details);
    return loaded;
}

void WindowDetailModel::finishLoad(Loaded loaded) {
    claimed_ = loaded.claimed;
    notConnected_ = std::move(loaded.notConnected);
    setProcess(std::move(loaded.details));
    setLoading(false);
    setStillExists(isListed(window_));
    rebuild();
    setCloseAvailability(AccessibilityWindowService::closeAvailability(window_, sameProcessWindows()));
}

void WindowDetailModel::recheck() {
    setStillExists(isListed(window_));
}

void WindowDetailModel::closeWindow() {
    const auto closed = AccessibilityWindowService::close(window_, sameProcessWindows());
    if (!closed) {
        setMessage(closed.error().message);
        return;
    }
    setMessage("Asked " + appName() + " to close the window.");
    QTimer::singleShot(options_.timing.closeFollowUp, this, [this] {
        const bool listed = isListed(window_);
        setStillExists(listed);
        if (listed)
            setMessage(appName() + " kept the window open (it may be asking to save changes).");
    });
}

void WindowDetailModel::quit(bool force) {
    if (withheld_) {
        setMessage(*withheld_);
        return;
    }
    if (!process_)
        return;
    // The checks of the process actions cannot see the window.
    if (const auto& reason = forwardedReason()) {
        setMessage(*reason);
        return;
    }
    const ProcessDetails details = *process_;
    const std::string name = details.name;
    const auto done =
        force ? ProcessManagementService::forceQuit(details) : ProcessManagementService::requestQuit(details);
    if (!done) {
        setMessage(done.error().message);
        return;
    }
    setMessage(force ? name + " was force quit." : "Asked " + name + " to quit.");
    const auto wait = force ? options_.timing.forceQuitWait : options_.timing.quitWait;
    ProcessManagementService::waitForExit(details, wait, this, [this, force, name](bool exited) {
        if (exited) {
            setMessage(name + " has quit.");
            // A window can outlive its process (a client that keeps its
            // windows after it ends, or one whose connection another
            // process holds): it is gone only when the list says so. The
            // server may not have read the ended connection yet, so a window
            // still listed is looked for once more a moment later.
            const bool listed = isListed(window_);
            setStillExists(listed);
            if (listed)
                QTimer::singleShot(options_.timing.closeFollowUp, this, [this] { recheck(); });
        } else if (!force) {
            setMessage(name + " has not quit yet. It may be asking to save changes, or it may not respond. "
                              "Force Quit ends it immediately.");
        }
    });
}

void WindowDetailModel::beginRestart() {
    if (withheld_) {
        setMessage(*withheld_);
        return;
    }
    if (!process_)
        return;
    // The checks of the process actions cannot see the window.
    if (const auto& reason = forwardedReason()) {
        setMessage(*reason);
        return;
    }
    auto operations = options_.restartOperations.value_or(RestartCoordinator::Operations::system());
    auto* coordinator =
        new RestartCoordinator(*process_, std::move(operations), options_.timing.restart, this);
    setRestart(coordinator);
    coordinator->start();
}

void WindowDetailModel::clearRestart() {
    RestartCoordinator* old = restart_;
    setRestart(nullptr);
    // The sheet may be inside one of its handlers.
    if (old)
        old->deleteLater();
}

void WindowDetailModel::setProcess(std::optional<ProcessDetails> value) {
    process_ = std::move(value);
    icon_.reset();
    forwarded_.reset();
    emit processChanged();
}

void WindowDetailModel::setLoading(bool value) {
    loading_ = value;
    emit loadingChanged();
}

void WindowDetailModel::setProperties(std::vector<DetailProperty> value) {
    properties_ = std::move(value);
    emit propertiesChanged();
}

void WindowDetailModel::setInsights(std::vector<Insight> value) {
    insights_ = std::move(value);
    emit insightsChanged();
}

void WindowDetailModel::setCloseAvailability(AccessibilityWindowService::Match value) {
    closeAvailability_ = std::move(value);
    emit closeAvailabilityChanged();
}

void WindowDetailModel::setStillExists(std::optional<bool> value) {
    stillExists_ = value;
    emit stillExistsChanged();
}

void WindowDetailModel::setRestart(RestartCoordinator* value) {
    restart_ = value;
    emit restartChanged();
}

void WindowDetailModel::setMessage(std::optional<std::string> value) {
    message_ = std::move(value);
    emit messageChanged();
}

} // namespace paneprobe
