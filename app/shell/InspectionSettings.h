#pragma once

#include <QWidget>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;

namespace paneprobe {

class AppModel;
class TextLabel;

// The Inspection tab: how an inspection runs, the highlight, which windows
// take part, and the global shortcut with its recorder.
//
// While recording, the tab watches every key press of the application
// through an application-wide event filter, installed only for that time:
// no key press (and no shortcut, Ctrl+Q included) reaches any window. Escape
// stops without a change; a press with Ctrl, Alt or Super becomes the new
// shortcut; other keys are ignored. Recording also stops when the tab hides.
class InspectionSettings : public QWidget {
    Q_OBJECT

  public:
    static const QString conflictText;

    explicit InspectionSettings(AppModel& model, QWidget* parent = nullptr);
    ~InspectionSettings() override;

    bool isRecording() const { return recording_; }
    // Whether the key filter is installed.
    bool isMonitoring() const { return monitoring_; }
    void toggleRecording();
    // Safe to call when not recording.
    void stopRecording();

    QPushButton* recordButton() const { return record_; }
    QPushButton* resetButton() const { return reset_; }
    QSlider* thicknessSlider() const { return thickness_; }
    QLabel* thicknessLabel() const;
    TextLabel* conflictLabel() const { return conflict_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void startRecording();
    void recordKey(const QKeyEvent& event);
    void showValues();
    void updateConflict();
    void updateColorDots();

    AppModel& model_;
    bool recording_ = false;
    bool monitoring_ = false;

    QComboBox* colors_ = nullptr;
    QSlider* thickness_ = nullptr;
    TextLabel* thicknessValue_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* reset_ = nullptr;
    TextLabel* conflict_ = nullptr;
};

} // namespace paneprobe
