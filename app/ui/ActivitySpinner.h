#pragma once

#include <QTimer>
#include <QWidget>

namespace paneprobe {

// A small indeterminate progress indicator: an arc that turns while shown.
class ActivitySpinner : public QWidget {
    Q_OBJECT

  public:
    // `diameter` in device-independent pixels (mini 10, small 16).
    explicit ActivitySpinner(int diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    int angle_ = 0;
    QTimer timer_;
};

} // namespace paneprobe
