/*
 * Runs one inspection from start() to end(). start() puts a shield on each screen, creates the
 * highlight and the optional info panel, grabs input, watches for screen and quit events, and
 * starts a timer. Each tick reads the pointer, rereads the window snapshot when it is older than
 * snapshotAge, ranks the candidates at the point, and renders unless nothing changed. Keys and
 * pointer moves that reach the shields feed handleKey, cycle and pointerMoved. confirm() tears
 * everything down through end() before calling the completion, while the observers call cancel().
 */
#include "app/inspection/InspectionSession.h"

#include "app/detail/OverlayPanel.h"
#include "app/inspection/ShieldPanel.h"
#include "app/ui/Brand.h"
#include "app/ui/QtText.h"
#include "platform/x11/XKeyboard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <limits>

namespace paneprobe {

namespace {

// NaN makes the first unmoved test in tick() false, so the first tick always counts as a move.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Only the starting frame; positionInfoPanel resizes the panel to the view's sizeHint.
constexpr QSize kInfoPanelSize{InspectionInfoView::width, 200};

QString ownerLabel(const WindowInfo& window) {
    return window.ownerName ? qtShownText(*window.ownerName) : QString::fromStdString(window.pidText());
}

} // namespace

std::shared_ptr<InspectionSession> InspectionSession::create(AppSettings settings, Completion completion,
                                                             InspectionEnvironment environment) {
    return make(std::move(settings), std::move(completion), std::move(environment));
}

InspectionSession::InspectionSession(AppSettings settings, Completion completion,
                                     InspectionEnvironment environment)
    : SessionLifetime(std::move(completion)), settings_(std::move(settings)),
      environment_(std::move(environment)), lastPointer_{kNaN, kNaN}, lastInput_(environment_.now()) {}

InspectionSession::~InspectionSession() = default;

std::optional<Candidate> InspectionSession::selected() const {
    if (!result_) {
        return std::nullopt;
    }
    // A manual index left out of range by a newer ranking falls back to the suggestion.
    if (manualIndex_) {
        const std::vector<Candidate> visible = result_->visible();
        if (*manualIndex_ >= 0 && *manualIndex_ < static_cast<std::int64_t>(visible.size())) {
            return visible[static_cast<std::size_t>(*manualIndex_)];
        }
    }
    return result_->suggested();
}

void InspectionSession::start() {
    if (!beginRunning()) {
        return;
    }
    // Displays are read once per session; a screen change cancels the session rather than
    // rereading them.
    displays_ = environment_.displays();

    for (const Monitor& screen : environment_.screens()) {
        auto* shield = new ShieldPanel(screen);
        // Each shield gets a weak reference to the session, not ownership.
        shield->session = weak_from_this();
        shields_.push_back(shield);
    }
    highlight_ = new HighlightPanel;
    if (settings_.showFloatingInfo) {
        infoPanel_ = new OverlayPanel(QRect(QPoint(0, 0), kInfoPanelSize), OverlayLevel::info);
        infoPanel_->setContentView(new InspectionInfoView(&hud_));
    }
    // The pointer is read before the grab, so the shield under it, rather than the first one,
    // becomes the grab target.
    mouse_ = environment_.mouseLocation();
    keyShieldUnderPointer();
    // The crosshair comes with the shields and the pointer grab.
    holdInput();
    observe();

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(environment_.tickInterval);
    connect(timer_, &QTimer::timeout, this, &InspectionSession::tick);
    timer_->start();
    // The first tick runs at once rather than one interval later.
    tick();
}

void InspectionSession::observe() {
    // Connections with this session as context end with it.
    const auto cancelNow = [this] { cancel(); };
    observers_.push_back(
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, cancelNow));
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        observers_.push_back(connect(gui, &QGuiApplication::screenAdded, this, cancelNow));
        observers_.push_back(connect(gui, &QGuiApplication::screenRemoved, this, cancelNow));
        observers_.push_back(connect(gui, &QGuiApplication::primaryScreenChanged, this, cancelNow));
        for (QScreen* screen : QGuiApplication::screens()) {
            observers_.push_back(connect(screen, &QScreen::geometryChanged, this, cancelNow));
        }
    }
    // The handler holds only a weak pointer, so it does nothing once the session is gone; end()
    // removes it by its token.
    screenChangeToken_ = XOverlays::addScreenChangeHandler([weak = weak_from_this()] {
        if (auto session = weak.lock()) {
            session->cancel();
        }
    });
}

void InspectionSession::holdInput() {
    // Runs on every tick, so a grab that is missing or partial is tried again until both the
    // pointer and the keyboard are held.
    if (shields_.empty() || (grabs_.pointer && grabs_.keyboard)) {
        return;
    }
    const ShieldPanel* target = keyShield_ ? keyShield_ : shields_.front();
    grabs_ = XOverlays::grabInput(target->windowId(), grabs_);
}

void InspectionSession::keyShieldUnderPointer() {
    for (ShieldPanel* shield : shields_) {
        // The first shield whose frame holds the pointer wins; when none does, the key shield
        // stays as it was.
        if (Geometry::contains(shield->frame(), mouse_)) {
            if (keyShield_ != shield) {
                keyShield_ = shield;
                if (grabs_.keyboard) {
                    XOverlays::moveKeyboard(shield->windowId());
                }
            }
            return;
        }
    }
}

void InspectionSession::refresh(InspectionEnvironment::Clock::time_point now) {
    snapshot_ = environment_.snapshot();
    windowsReadAt_ = now;
}

void InspectionSession::tick() {
    if (isFinished()) {
        return;
    }
    const auto now = environment_.now();
    // Moves, keys and cycling all reset lastInput_; with the 120-second default, two minutes
    // without any of them ends the session here.
    if (now - lastInput_ > environment_.idleTimeout) {
        cancel();
        return;
    }
    holdInput();
    // While the pointer grab holds, the last move a shield reported is used instead of asking the
    // server.
    mouse_ = reportedMouse_ ? *reportedMouse_ : environment_.mouseLocation();
    const Point p = InspectionEnvironment::pointer(mouse_);
    // Moves under half a point on both axes count as none.
    const bool unmoved = std::abs(p.x - lastPointer_.x) < 0.5 && std::abs(p.y - lastPointer_.y) < 0.5;
    const bool stale = !windowsReadAt_ || now - *windowsReadAt_ > environment_.snapshotAge;
    // Unmoved and fresh: nothing to redo. Unmoved and stale: reread, so windows that change under
    // a still pointer still show up.
    if (unmoved) {
        if (!stale) {
            return;
        }
        refresh(now);
    } else {
        lastInput_ = now;
        // Only a move over 2 points drops the manual choice; e.g. a move of (1, 1) is about 1.41
        // and keeps it, while (3, 0) drops it.
        if (std::hypot(p.x - lastPointer_.x, p.y - lastPointer_.y) > 2) {
            manualIndex_.reset();
        }
        lastPointer_ = p;
        keyShieldUnderPointer();
        if (stale) {
            refresh(now);
        }
    }
    CandidateResult ranking = InspectionEnvironment::rank(settings_, snapshot_, p, displays_);
    const bool same = result_ && *result_ == ranking;
    result_ = std::move(ranking);
    // Rendering is skipped only when the pointer is still and the ranking compares equal; any move
    // renders, so the panel follows the pointer.
    if (same && unmoved) {
        return;
    }
    render();
}

void InspectionSession::pointerMoved(const Point& mouse) {
    if (isFinished()) {
        return;
    }
    // Moves reported without the pointer grab are not kept, and the tick reads the server instead.
    if (grabs_.pointer) {
        reportedMouse_ = mouse;
    }
    tick();
}

QIcon InspectionSession::icon(std::int32_t pid) {
    if (const auto it = icons_.find(pid); it != icons_.end()) {
        return it->second;
    }
    // Only non-null icons are cached, so a pid whose lookup gave none is asked again on the next
    // render; an unset applicationIcon yields a null icon.
    QIcon found = environment_.applicationIcon ? environment_.applicationIcon(pid) : QIcon();
    if (!found.isNull()) {
        icons_.emplace(pid, found);
    }
    return found;
}

void InspectionSession::render() {
    if (!result_) {
        return;
    }
    const std::optional<Candidate> chosen = selected();
    // With no candidate the highlight is hidden, but the model and the panel still update.
    if (!chosen) {
        if (highlight_) {
            highlight_->orderOut();
        }
    } else if (highlight_) {
        const WindowInfo& window = chosen->window;
        highlight_->show(window.bounds, ownerLabel(window), QString::fromStdString(window.bounds.sizeText()),
                         icon(window.ownerPID), Brand::highlight(settings_.highlightColor),
                         settings_.highlightThickness);
    }
    hud_.setCandidates(result_->visible());
    hud_.setHiddenCount(result_->hiddenCount());
    hud_.setSelectedID(chosen ? std::optional<std::uint32_t>(chosen->window.id) : std::nullopt);
    hud_.setPoint(result_->point);
    positionInfoPanel();
    emit rendered();
}

void InspectionSession::positionInfoPanel() {
    if (!infoPanel_ || !infoPanel_->contentView()) {
        return;
    }
    const QSize size = infoPanel_->contentView()->sizeHint();
    // Placed by the real pointer, not the ranked point, which pointerOverride may move elsewhere.
    const QPoint mouse = OverlayGeometry::toQt(mouse_).toPoint();
    QScreen* screen = OverlayGeometry::screenAt(mouse);
    // No screen at the pointer gives an empty area.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = infoPanelFrame(mouse, size, area);
    if (infoPanel_->geometry() != frame) {
        infoPanel_->setGeometry(frame);
    }
    infoPanel_->update();
    if (!infoPanel_->isVisible()) {
        infoPanel_->orderFront();
    }
}

bool InspectionSession::handleKey(const KeyEvent& event) {
    lastInput_ = environment_.now();
    namespace Key = XKeyboard::VirtualKey;
    switch (event.keyCode) {
    case Key::returnKey:
    case Key::keypadEnter:
        // A held key's auto-repeat confirms nothing.
        if (!event.isRepeat) {
            confirm();
        }
        return true;
    case Key::escape:
        if (!event.isRepeat) {
            cancel();
        }
        return true;
    // Tab and the arrows act on auto-repeat too, unlike Return and Escape.
    case Key::tab:
        cycle(event.modifierFlags.testFlag(ModifierFlag::shift) ? -1 : 1);
        return true;
    case Key::leftArrow:
    case Key::upArrow:
        cycle(-1);
        return true;
    case Key::rightArrow:
    case Key::downArrow:
        cycle(1);
        return true;
    // Other keys are reported as unused.
    default:
        return false;
    }
}

void InspectionSession::cycle(int step) {
    lastInput_ = environment_.now();
    if (!result_) {
        return;
    }
    const std::vector<Candidate> visible = result_->visible();
    const auto n = static_cast<std::int64_t>(visible.size());
    if (n == 0) {
        return;
    }
    // Without a manual index, stepping starts from the suggested candidate's position; it starts
    // from the first when there is no suggestion or the suggestion is not visible.
    std::int64_t base = 0;
    if (manualIndex_) {
        base = *manualIndex_;
    } else if (const auto suggested = result_->suggested()) {
        for (std::int64_t i = 0; i < n; ++i) {
            if (visible[static_cast<std::size_t>(i)].window.id == suggested->window.id) {
                base = i;
                break;
            }
        }
    }
    // Wraps both ways: with 4 visible, base 0 and step −1 gives ((−1 % 4) + 4) % 4 = 3, and base 3
    // and step 1 gives 0.
    manualIndex_ = ((base + step) % n + n) % n;
    render();
}

void InspectionSession::confirm() {
    if (isFinished()) {
        return;
    }
    InspectionResult delivered;
    // Without a ranking yet, ranks now at the current pointer against the last snapshot.
    delivered.ranking =
        result_ ? *result_
                : InspectionEnvironment::rank(settings_, snapshot_,
                                              InspectionEnvironment::pointer(environment_.mouseLocation()),
                                              displays_);
    delivered.origin = InspectionResult::Origin::interactive;
    delivered.capturedAt = std::chrono::system_clock::now();
    delivered.point = delivered.ranking.point;
    delivered.windows = snapshot_.windows;
    delivered.displays = displays_;
    // selected() is empty only when there was no result_ or no suggestion in it, so the fallback
    // matters only when the ranking was made just above.
    if (const auto chosen = selected()) {
        delivered.selectedID = chosen->window.id;
    } else if (const auto suggested = delivered.ranking.suggested()) {
        delivered.selectedID = suggested->window.id;
    }
    // end() runs before the completion, so the grabs and panels are gone by the time the result is
    // handled.
    end();
    completion()(std::move(delivered));
}

void InspectionSession::end() {
    if (!beginEnding()) {
        return;
    }
    // The timer goes first, so no tick runs during teardown; input is released before the shields
    // that held it are closed.
    dropTimer(timer_);
    for (const auto& observer : observers_) {
        disconnect(observer);
    }
    observers_.clear();
    if (screenChangeToken_ != 0) {
        XOverlays::removeScreenChangeHandler(screenChangeToken_);
        screenChangeToken_ = 0;
    }
    if (grabs_.pointer || grabs_.keyboard) {
        XOverlays::releaseInput();
        grabs_ = {};
    }
    for (ShieldPanel* shield : shields_) {
        shield->closePanel();
    }
    shields_.clear();
    keyShield_ = nullptr;
    if (highlight_) {
        highlight_->closePanel();
        highlight_ = nullptr;
    }
    if (infoPanel_) {
        infoPanel_->closePanel();
        infoPanel_ = nullptr;
    }
    // The deletion waits for the event loop, so this call may go on.
    finishEnding();
}

} // namespace paneprobe
