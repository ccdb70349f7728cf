#pragma once

#include "app/services/AccessibilityWindowService.h"
#include "app/services/ProcessDetails.h"
#include "app/services/RestartCoordinator.h"
#include "core/CandidateRanker.h"
#include "core/DetailProperty.h"
#include "core/DiagnosticReport.h"
#include "core/Geometry.h"
#include "core/Insight.h"
#include "core/ProtectionPolicy.h"
#include "core/SystemProfile.h"
#include "core/WindowInfo.h"

#include <QFutureWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

class XConnection;

// What the detail pane knows and can do about one window: the window record,
// its process facts (gathered once, off the main thread), the properties and
// observations built from them, whether the window can be closed alone, and
// the outcome of the last action. Every published field emits its signal on
// each assignment. Main thread only.
class WindowDetailModel : public QObject {
    Q_OBJECT

  public:
    // Gathers the facts of a process; runs on a thread of the pool.
    using DetailsGatherer = std::function<std::optional<ProcessDetails>(
        std::int32_t pid, const std::optional<std::string>& fallbackName)>;

    // How long the follow-ups of the actions wait; tests shorten them.
    struct Timing {
        // After a close, before looking whether the window is still listed.
        std::chrono::milliseconds closeFollowUp{800};
        // The wait for the exit after a polite quit and after a force quit.
        std::chrono::milliseconds quitWait{8000};
        std::chrono::milliseconds forceQuitWait{3000};
        RestartCoordinator::Timing restart{};
    };

    struct Options {
        Timing timing{};
        // ProcessMetadataService::details when empty.
        DetailsGatherer gatherDetails{};
        // The restart's process actions; RestartCoordinator's own when empty.
        std::optional<RestartCoordinator::Operations> restartOperations{};
    };

    WindowDetailModel(WindowInfo window, std::vector<WindowInfo> snapshot, std::vector<Candidate> candidates,
                      std::vector<DisplayInfo> displays, QObject* parent = nullptr);
    WindowDetailModel(WindowInfo window, std::vector<WindowInfo> snapshot, std::vector<Candidate> candidates,
                      std::vector<DisplayInfo> displays, Options options, QObject* parent = nullptr);
    ~WindowDetailModel() override;

    // Constant inputs.
    const WindowInfo& window() const { return window_; }
    std::uint32_t id() const { return window_.id; }
    const std::vector<WindowInfo>& snapshot() const { return snapshot_; }
    const std::vector<Candidate>& candidates() const { return candidates_; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }

    // Published fields.
    const std::optional<ProcessDetails>& process() const { return process_; }
    bool loading() const { return loading_; }
    const std::vector<DetailProperty>& properties() const { return properties_; }
    const std::vector<Insight>& insights() const { return insights_; }
    const AccessibilityWindowService::Match& closeAvailability() const { return closeAvailability_; }
    // Absent until looked up.
    std::optional<bool> stillExists() const { return stillExists_; }
    // The restart in progress; owned by the model.
    RestartCoordinator* restart() const { return restart_; }
    const std::optional<std::string>& message() const { return message_; }

    // Whether the one load has been started.
    bool hasLoadTask() const { return loadStarted_; }

    // The process name, else the window's owner name, else "PID <pid>".
    std::string appName() const;
    // The owner's application icon; looked up once per state of the facts.
    QIcon icon() const;
    // Blocked with "Process information is not available." without facts,
    // for a window of a program on another computer, when the server's pids
    // are not ours to read, when the pid is only the window's claim, by the
    // protection policy, and when the process does not provably own the
    // window (in that order: root's and other users' connections cannot be
    // read, so their policy reason says why).
    Protection protection() const;
    std::vector<DetailProperty> visibleProperties(bool advanced) const;
    // A fresh list of every window (on screen or not, desktop included) of
    // the window's owner pid, in list order.
    std::vector<WindowInfo> sameProcessWindows() const;
    // Never redacted.
    DiagnosticReport report() const;

    // Starts gathering the process facts, once per model.
    void load();
    // Looks whether the window server still lists the window.
    void recheck();
    // Presses the window's close button; the outcome goes to `message`.
    void closeWindow();
    // Asks the process to quit, or ends it; nothing without process facts.
    // A window of a program on another computer, or one whose pid is not
    // ours to read, gets the reason instead.
    void quit(bool force);
    // Starts a restart coordinator; nothing without process facts. A window
    // of a program on another computer gets the reason instead.
    void beginRestart();
    // Ends the restart: `restart` becomes none and the coordinator goes.
    void clearRestart();

    // Whether the window server lists the window now: its id, owned by the
    // same process.
    static bool isListed(const WindowInfo& window);

    // Keeps the model while it lives: an action waiting for its confirmation
    // holds the model it was asked about, so that a refresh meanwhile neither
    // frees nor replaces it.
    class Hold {
      public:
        explicit Hold(WindowDetailModel* model);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        QPointer<WindowDetailModel> model_;
    };

    // Its owner no longer lists the window: the model goes (deleteLater),
    // or once the last hold ends.
    void retire();
    bool isRetired() const { return retired_; }
    bool isHeld() const { return holds_ > 0; }

  signals:
    void processChanged();
    void loadingChanged();
    void propertiesChanged();
    void insightsChanged();
    void closeAvailabilityChanged();
    void stillExistsChanged();
    void restartChanged();
    void messageChanged();
    // Its owner has let go of the window (retire).
    void retired();

  private:
    // Why the window gets no process action as a window of a program on
    // another computer (ForwardedWindows); none without process facts.
    const std::optional<std::string>& forwardedReason() const;
    void rebuild();
    // What the load gathers away from the main thread: the process's facts
    // and whether it provably owns the window (a scan of /proc).
    struct Loaded {
        std::optional<ProcessDetails> details;
        bool claimed = false;
        std::optional<std::string> notConnected;
    };
    static Loaded owned(std::optional<ProcessDetails> details, std::uint32_t window, XConnection& connection);
    void finishLoad(Loaded loaded);
    void setProcess(std::optional<ProcessDetails> value);
    void setLoading(bool value);
    void setProperties(std::vector<DetailProperty> value);
    void setInsights(std::vector<Insight> value);
    void setCloseAvailability(AccessibilityWindowService::Match value);
    void setStillExists(std::optional<bool> value);
    void setRestart(RestartCoordinator* value);
    void setMessage(std::optional<std::string> value);

    const WindowInfo window_;
    const std::vector<WindowInfo> snapshot_;
    const std::vector<Candidate> candidates_;
    const std::vector<DisplayInfo> displays_;
    const Options options_;

    std::optional<ProcessDetails> process_;
    bool loading_ = true;
    std::vector<DetailProperty> properties_;
    std::vector<Insight> insights_;
    AccessibilityWindowService::Match closeAvailability_ =
        AccessibilityWindowService::Match::unavailable("Checking…");
    std::optional<bool> stillExists_;
    QPointer<RestartCoordinator> restart_;
    std::optional<std::string> message_;

    // The one load; the watcher hands its result back and goes with the model.
    bool loadStarted_ = false;
    // Read on the first protection check.
    mutable std::optional<SystemProfile> systemProfile_;
    // Why the window gets no process action as a window of another
    // computer's program; read on the first protection check.
    mutable std::optional<std::optional<std::string>> forwarded_;
    // Why no process facts are gathered: the server's pids are not ours to
    // read, or the window has no owner pid. Set when the load starts.
    std::optional<std::string> withheld_;
    // The pid is only the window's claim (_NET_WM_PID).
    bool claimed_ = false;
    // Why the process is no owner: it does not provably hold the window's
    // connection (WindowOwner::connectionReason).
    std::optional<std::string> notConnected_;
    std::unique_ptr<QFutureWatcher<Loaded>> loadTask_;
    mutable std::optional<QIcon> icon_;
    int holds_ = 0;
    bool retired_ = false;
};

} // namespace paneprobe
