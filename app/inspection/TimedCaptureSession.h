#pragma once

#include "app/inspection/InspectionEnvironment.h"
#include "app/inspection/SessionLifetime.h"
#include "app/model/InspectionResult.h"
#include "core/AppSettings.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace paneprobe {

class OverlayPanel;

// What the countdown badge shows. Each assignment notifies.
class CountdownModel : public QObject {
    Q_OBJECT
  public:
    explicit CountdownModel(QObject* parent = nullptr) : QObject(parent) {}

    int remaining() const { return remaining_; }
    void setRemaining(int remaining);

  signals:
    void remainingChanged();

  private:
    int remaining_ = 0;
};

// The badge's content: a timer symbol, the seconds left and what to do.
class CountdownView : public QWidget {
    Q_OBJECT
  public:
    explicit CountdownView(CountdownModel* model, QWidget* parent = nullptr);

    static QString title(int remaining);
    static QString subtitle();
    // The font of the title with the seconds left, with digits all as wide.
    static QFont titleFont();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<CountdownModel> model_;
};

// Counts down a few seconds while a click-through badge shows the time left,
// then captures the windows under the pointer without any click, so menus
// and windows that close on a click can be inspected. Only a newer capture
// or the controller's cancel stops it early.
//
// Made through create(); from start() to end() it keeps itself alive.
// Main thread only.
class TimedCaptureSession : public QObject, public SessionLifetime<TimedCaptureSession> {
    Q_OBJECT
  public:
    static std::shared_ptr<TimedCaptureSession>
    create(AppSettings settings, int delay, Completion completion,
           InspectionEnvironment environment = InspectionEnvironment::system());
    ~TimedCaptureSession() override;

    void start();
    // One countdown step; captures when the time is up.
    void tick();
    // Reads the windows at the pointer and delivers the result.
    void capture();
    // Tears down; never calls the completion.
    void end();

    const AppSettings& settings() const { return settings_; }
    int delay() const { return delay_; }
    OverlayPanel* badge() const { return badge_; }
    CountdownModel& model() { return model_; }

  private:
    friend class SessionLifetime<TimedCaptureSession>;
    TimedCaptureSession(AppSettings settings, int delay, Completion completion,
                        InspectionEnvironment environment);

    const AppSettings settings_;
    const int delay_;
    const InspectionEnvironment environment_;
    OverlayPanel* badge_ = nullptr;
    CountdownModel model_;
    QTimer* timer_ = nullptr;
};

} // namespace paneprobe
