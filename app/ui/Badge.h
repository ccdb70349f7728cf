#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace paneprobe {

// A small tinted capsule label, optionally led by a symbol. It always takes
// the size of its content: never truncated, never wrapped.
class Badge : public QWidget {
    Q_OBJECT

  public:
    Badge(QString text, std::optional<QString> systemImage, QColor tint, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const std::optional<QString>& systemImage() const { return systemImage_; }
    const QColor& tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;
    static constexpr int spacing = 3;

    // Side of the symbol: the text's cap height scaled as a small symbol.
    int symbolSize() const;

    QString text_;
    std::optional<QString> systemImage_;
    QColor tint_;
};

} // namespace paneprobe
