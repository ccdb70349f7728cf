#pragma once

#include <QWidget>

namespace paneprobe {

// The maker's wordmark, drawn as text: "kelpforge" in the text colour and
// a "." in the brand's dot colour, heavy, tightly tracked, on one line.
class KelpforgeWordmark : public QWidget {
    Q_OBJECT

  public:
    explicit KelpforgeWordmark(qreal size, QWidget* parent = nullptr);

    qreal size() const { return size_; }
    // Letter tracking in points: size × −0.035.
    qreal tracking() const { return size_ * -0.035; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont wordmarkFont() const;

    qreal size_;
};

} // namespace paneprobe
