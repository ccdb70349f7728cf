#pragma once

#include "app/inspection/InspectionEnvironment.h"
#include "app/inspection/InspectionInfoView.h"
#include "app/inspection/SessionLifetime.h"
#include "app/model/InspectionResult.h"
#include "core/AppSettings.h"
#include "platform/x11/KeyEvent.h"
#include "platform/x11/XOverlays.h"

#include <QIcon>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTimer;

namespace paneprobe {

class HighlightPanel;
class OverlayPanel;
class ShieldPanel;

// The point-and-click inspection. While it runs, a shield over every screen
// takes the pointer and the keyboard, the window under the pointer is ranked
// thirty times a second and outlined, and an information panel may list the
// candidates. A click or Return delivers a result; Escape, a right click,
// Ctrl+period, two minutes without input, a screen change, the application
// quitting or a newer inspection end it without one. A held Return or
// Escape repeats nothing, and keys already down when the grab began count
// only once they have come up.
//
// Made through create(); from start() to end() it keeps itself alive, and
// current() only observes it. Main thread only.
class InspectionSession : public QObject, public SessionLifetime<InspectionSession> {
    Q_OBJECT
  public:
    static std::shared_ptr<InspectionSession>
    create(AppSettings settings, Completion completion,
           InspectionEnvironment environment = InspectionEnvironment::system());
    ~InspectionSession() override;

    void start();
    // Delivers the result: the selected window at the ranked point.
    void confirm();
    // A key that reached a shield; answers whether it was used.
    bool handleKey(const KeyEvent& event);
    // Moves the manual selection by a step through the visible candidates,
    // wrapping around at both ends.
    void cycle(int step);
    // One update: idle check, pointer, snapshot, ranking, rendering.
    void tick();
    // A move of the pointer that a shield saw (global top-left space),
    // followed by a tick. While the pointer is grabbed every move comes
    // this way, so the ticks use the last one instead of asking the server.
    void pointerMoved(const Point& mouse);
    // Tears everything down; never calls the completion.
    void end();

    const AppSettings& settings() const { return settings_; }

    const std::vector<ShieldPanel*>& shields() const { return shields_; }
    HighlightPanel* highlight() const { return highlight_; }
    OverlayPanel* infoPanel() const { return infoPanel_; }
    InspectionHUDModel& hud() { return hud_; }
    const std::vector<WindowInfo>& windows() const { return snapshot_.windows; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }
    const std::optional<CandidateResult>& result() const { return result_; }
    std::optional<std::int64_t> manualIndex() const { return manualIndex_; }
    // The grabs the inspection holds.
    XOverlays::Grabs grabs() const { return grabs_; }

    // The candidate at manualIndex among the visible ones when that fits,
    // else the suggested one.
    std::optional<Candidate> selected() const;

  signals:
    // After every render (the highlight, the model and the panel are set).
    void rendered();

  private:
    friend class SessionLifetime<InspectionSession>;
    InspectionSession(AppSettings settings, Completion completion, InspectionEnvironment environment);

    void render();
    void refresh(InspectionEnvironment::Clock::time_point now);
    void keyShieldUnderPointer();
    void positionInfoPanel();
    void holdInput();
    QIcon icon(std::int32_t pid);
    void observe();

    const AppSettings settings_;
    const InspectionEnvironment environment_;

    std::vector<ShieldPanel*> shields_;
    HighlightPanel* highlight_ = nullptr;
    OverlayPanel* infoPanel_ = nullptr;
    InspectionHUDModel hud_;
    QTimer* timer_ = nullptr;
    std::vector<QMetaObject::Connection> observers_;
    int screenChangeToken_ = 0;
    InspectionEnvironment::Snapshot snapshot_;
    std::optional<InspectionEnvironment::Clock::time_point> windowsReadAt_;
    std::vector<DisplayInfo> displays_;
    std::optional<CandidateResult> result_;
    std::optional<std::int64_t> manualIndex_;
    Point lastPointer_;
    InspectionEnvironment::Clock::time_point lastInput_;
    // The real pointer as last read, for keying and the panel's place.
    Point mouse_;
    // The last move a shield reported while the pointer grab held.
    std::optional<Point> reportedMouse_;
    std::unordered_map<std::int32_t, QIcon> icons_;
    // The shield that holds the keyboard.
    ShieldPanel* keyShield_ = nullptr;
    XOverlays::Grabs grabs_;
};

} // namespace paneprobe
