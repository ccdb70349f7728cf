#pragma once

#include "core/DetailProperty.h"

#include <QWidget>

class QLabel;
class QToolButton;
class QGraphicsOpacityEffect;

namespace paneprobe {

// One labelled fact of the detail: a right-aligned label, the value (or
// "Unavailable"), the note of an inferred or unavailable value, an "inferred"
// badge and a copy button that shows while the pointer is over the row.
class PropertyRow : public QWidget {
    Q_OBJECT

  public:
    explicit PropertyRow(DetailProperty property, QWidget* parent = nullptr);

    const DetailProperty& property() const { return property_; }
    // Shows another state of the property in place.
    void setDetailProperty(DetailProperty property);
    bool hover() const { return hover_; }

    // The note line as shown; empty when none is shown.
    static QString noteText(const DetailProperty& property);
    // What assistive technologies read for the row: "<label>: <value>", and
    // the note (or that the value is inferred).
    static QString accessibleText(const DetailProperty& property);
    static QString accessibleDescription(const DetailProperty& property);

    QLabel* valueLabel() const { return value_; }
    QToolButton* copyButton() const { return copy_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  signals:
    // A mouse button went down on the row's text (for the list's selection).
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setHover(bool hover);

    DetailProperty property_;
    bool hover_ = false;
    QLabel* label_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* badge_ = nullptr;
    QToolButton* copy_ = nullptr;
    QGraphicsOpacityEffect* copyOpacity_ = nullptr;
};

} // namespace paneprobe
