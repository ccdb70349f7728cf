#pragma once

#include <QLayout>
#include <QList>

namespace paneprobe {

// Lays its widgets out left to right on one line and wraps them onto more
// lines when the width runs out. Trailing widgets keep to the right edge of
// the last line. Every line is as tall as the tallest widget; widgets are
// centred in it.
class WrappingRow : public QLayout {
  public:
    WrappingRow(QWidget* parent, int horizontalSpacing, int verticalSpacing);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    // Placed after every other widget, at the right edge.
    void addTrailingWidget(QWidget* widget);

    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // Everything on one line.
    QSize sizeHint() const override;
    // The widest widget.
    QSize minimumSize() const override;

  private:
    // The height the widgets need in `rect`; places them when `apply`.
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    QList<QLayoutItem*> trailing_;
    int horizontal_;
    int vertical_;
};

} // namespace paneprobe
