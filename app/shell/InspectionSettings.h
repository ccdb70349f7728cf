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
struct HotKeySpec;

// The Inspection tab: how an inspection runs, the highlight, which windows
// take part, and the global shortcut with its recorder.
//
// While recording, the tab takes the key presses of its own window while
// that window is active, through an event filter installed only for that
// time: no key press there (and no shortcut, Ctrl+Q included) reaches a
// widget, and other windows get theirs as always. Escape stops without a
// change; a press with Ctrl, Alt or Super becomes the new shortcut, except
// Ctrl with a letter that edits text, quits or closes (C, V, X, Z, A, Q, W),
// which is refused with a line that says why; other keys are ignored.
// Recording also stops when the tab hides or its window is deactivated.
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
    // Shown while a refused key's explanation stands.
    TextLabel* refusalLabel() const { return refusal_; }

    // Ctrl with C, V, X, Z, A, Q or W alone.
    static bool isEditingKey(const HotKeySpec& spec);
    // Why such a key is refused.
    static QString refusalText(const HotKeySpec& spec);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void startRecording();
    // The event goes to a widget of this tab's window while it is active.
    bool isOwnKey(QObject* watched) const;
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
    TextLabel* refusal_ = nullptr;
};

} // namespace paneprobe
