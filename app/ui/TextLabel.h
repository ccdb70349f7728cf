#pragma once

#include "app/ui/TextStyle.h"

#include <QLabel>

namespace paneprobe {

// How strongly a text stands out, or the colour that marks it.
enum class TextTone { primary, secondary, tertiary, critical, positive };

// A label in one of the text roles and tones. Its colour follows the
// palette it is shown with, so it reads in light and dark themes alike.
class TextLabel : public QLabel {
    Q_OBJECT

  public:
    TextLabel(const QString& text, TextStyle style, TextTone tone = TextTone::primary,
              QWidget* parent = nullptr);

    TextTone tone() const { return tone_; }
    void setTone(TextTone tone);
    // The colour of a tone on a palette.
    static QColor color(TextTone tone, const QPalette& palette);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyColor();

    TextTone tone_;
};

} // namespace paneprobe
