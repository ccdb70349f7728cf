/*
 * Runs a timed capture. start() shows a click-through badge at the top of the pointer's screen,
 * with a CountdownView that repaints on every CountdownModel change, and starts a QTimer that
 * calls tick() once per environment_.countdownStep. tick() lowers the count and calls capture()
 * once it falls below 1. capture() reads the pointer and the displays, calls end() to drop the
 * timer and close the badge, and only then snapshots and ranks the windows and hands the result to
 * the completion. The isFinished and beginEnding guards turn late ticks and repeated calls into
 * no-ops.
 */
#include "app/inspection/TimedCaptureSession.h"

#include "app/detail/OverlayPaint.h"
#include "app/detail/OverlayPanel.h"
#include "app/ui/Brand.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace paneprobe {

namespace {

// Only the badge's starting rectangle; start() replaces it with the view's sizeHint whenever a
// screen is found at the pointer.
constexpr QSize kBadgeSize{260, 64};
// sizeHint and paintEvent share these paddings and the gap, so the measured size and the drawn
// layout match.
constexpr double kPaddingH = 16;
constexpr double kPaddingV = 10;
constexpr double kGap = 10;

// Built fresh in both sizeHint and paintEvent, so both measure with the same fonts.
struct BadgeFonts {
    QFont symbol = TextStyles::font(TextStyle::title3);
    QFont title = CountdownView::titleFont();
    QFont subtitle = TextStyles::font(TextStyle::caption);
};

// The timer symbol is drawn as a square whose side is this rounded-up line height.
double symbolSize(const BadgeFonts& fonts) {
    return std::ceil(QFontMetricsF(fonts.symbol).height());
}
double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// Emits even when the value is unchanged, so every assignment schedules a repaint.
void CountdownModel::setRemaining(int remaining) {
    remaining_ = remaining;
    emit remainingChanged();
}

CountdownView::CountdownView(CountdownModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // qOverload picks the argument-less update(), so each remainingChanged schedules one repaint.
    connect(model, &CountdownModel::remainingChanged, this, qOverload<>(&QWidget::update));
}

QFont CountdownView::titleFont() {
    return TextStyles::monospaced(TextStyle::headline);
}

QString CountdownView::title(int remaining) {
    // Negative counts are clamped, so -1 shows "Capturing in 0 s".
    return QStringLiteral("Capturing in %1 s").arg(std::max(remaining, 0));
}

QString CountdownView::subtitle() {
    return QStringLiteral("Point at the window to inspect");
}

QSize CountdownView::sizeHint() const {
    const BadgeFonts fonts;
    const int remaining = model_ ? model_->remaining() : 0;
    // The text column is as wide as the wider of the two lines, measured for the current count.
    const double textWidth = std::max(QFontMetricsF(fonts.title).horizontalAdvance(title(remaining)),
                                      QFontMetricsF(fonts.subtitle).horizontalAdvance(subtitle()));
    const double textHeight = lineHeight(fonts.title) + 1 + lineHeight(fonts.subtitle);
    // With a 20-point symbol and 180 points of text, the width is 16 + 20 + 10 + 180 + 16 = 242.
    const double width = kPaddingH + symbolSize(fonts) + kGap + textWidth + kPaddingH;
    // The symbol and the two-line text block are both centred, so the taller of the two sets the
    // height.
    const double height = kPaddingV + std::max(symbolSize(fonts), textHeight) + kPaddingV;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void CountdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
    // Passes 0.92 instead of 1.0 when the window has a translucent background.
    OverlayPaint::panelBackground(painter, QRectF(rect()), 12, translucent ? 0.92 : 1.0, 0.7);

    const BadgeFonts fonts;
    const double middle = height() / 2.0;
    const double symbol = symbolSize(fonts);
    painter.drawPixmap(QPointF(kPaddingH, middle - symbol / 2),
                       Symbols::pixmap(QStringLiteral("timer"), static_cast<int>(symbol), Brand::violetHi(),
                                       devicePixelRatioF()));
    const double x = kPaddingH + symbol + kGap;
    const double titleHeight = lineHeight(fonts.title);
    // Centres the block of title, 1-point gap and subtitle on the vertical middle, as sizeHint
    // measured it.
    const double top = middle - (titleHeight + 1 + lineHeight(fonts.subtitle)) / 2;
    const double textWidth = width() - x - kPaddingH;
    painter.setFont(fonts.title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, top, textWidth, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title(model_ ? model_->remaining() : 0));
    painter.setFont(fonts.subtitle);
    painter.setPen(OverlayPaint::white(0.75));
    painter.drawText(QRectF(x, top + titleHeight + 1, textWidth, lineHeight(fonts.subtitle)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, subtitle());
}

std::shared_ptr<TimedCaptureSession> TimedCaptureSession::create(AppSettings settings, int delay,
                                                                 Completion completion,
                                                                 InspectionEnvironment environment) {
    return make(std::move(settings), delay, std::move(completion), std::move(environment));
}

TimedCaptureSession::TimedCaptureSession(AppSettings settings, int delay, Completion completion,
                                         InspectionEnvironment environment)
    : SessionLifetime(std::move(completion)), settings_(std::move(settings)), delay_(delay),
      environment_(std::move(environment)) {}

TimedCaptureSession::~TimedCaptureSession() = default;

void TimedCaptureSession::start() {
    // When beginRunning refuses, nothing is shown and no timer starts.
    if (!beginRunning()) {
        return;
    }
    // Set before the view exists, so its first sizeHint and paint show the full delay.
    model_.setRemaining(delay_);

    // Placed at the origin; it stays there with kBadgeSize if no screen is found at the pointer.
    badge_ = new OverlayPanel(QRect(QPoint(0, 0), kBadgeSize), OverlayLevel::info);
    auto* view = new CountdownView(&model_);
    badge_->setContentView(view);
    // Centred near the top of the screen with the pointer, under any panel.
    const QPoint mouse = OverlayGeometry::toQt(environment_.mouseLocation()).toPoint();
    QScreen* screen = OverlayGeometry::screenAt(mouse);
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = view->sizeHint();
        // On a screen with x 0 and width 1920 and a 242-wide badge: x = lround(960 − 121) = 839
        // and y = top + 12.
        badge_->setGeometry(
            QRect(static_cast<int>(std::lround(area.x() + area.width() / 2.0 - size.width() * 0.5)),
                  area.y() + 12, size.width(), size.height()));
    }
    badge_->orderFront();

    // The timer is parented to the session; end() drops it.
    timer_ = new QTimer(this);
    timer_->setInterval(environment_.countdownStep);
    connect(timer_, &QTimer::timeout, this, &TimedCaptureSession::tick);
    timer_->start();
}

void TimedCaptureSession::tick() {
    if (isFinished()) {
        return;
    }
    // The first decrement comes one interval after start, so a delay of 3 captures on the third
    // tick.
    model_.setRemaining(model_.remaining() - 1);
    // Testing below 1 rather than equal to 0 also captures on the first tick for a delay of 0 or
    // less.
    if (model_.remaining() < 1) {
        capture();
    }
}

void TimedCaptureSession::capture() {
    if (isFinished()) {
        return;
    }
    // Read before end(), while the countdown has just run out.
    const Point point = InspectionEnvironment::pointer(environment_.mouseLocation());
    const std::vector<DisplayInfo> displays = environment_.displays();
    // The badge goes before the window list is read.
    end();
    const InspectionEnvironment::Snapshot snapshot = environment_.snapshot();
    InspectionResult result;
    result.origin = InspectionResult::Origin::timed;
    result.capturedAt = std::chrono::system_clock::now();
    result.point = point;
    result.ranking = InspectionEnvironment::rank(settings_, snapshot, point, displays);
    result.windows = snapshot.windows;
    result.displays = displays;
    // The selection defaults to the suggested window and stays empty when the ranking suggests
    // none.
    if (const auto suggested = result.ranking.suggested()) {
        result.selectedID = suggested->window.id;
    }
    // Runs after end(), so the badge is already closed when the completion sees the result.
    completion()(std::move(result));
}

void TimedCaptureSession::end() {
    // A second call returns at once, so ending twice is harmless.
    if (!beginEnding()) {
        return;
    }
    dropTimer(timer_);
    if (badge_) {
        badge_->closePanel();
        // Cleared so that badge() reports no panel after the session ends.
        badge_ = nullptr;
    }
    finishEnding();
}

} // namespace paneprobe
