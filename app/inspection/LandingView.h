#pragma once

#include "core/Value.h"

#include <QAbstractButton>
#include <QMargins>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace paneprobe {

class AppModel;
class TextLabel;

// The drawn logo: a window outline with a magnifying glass, kept in
// proportion at the top-left of its frame.
class LensGlyph : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize designSize{96, 84};

    explicit LensGlyph(QWidget* parent = nullptr);
    // The factor the design box is drawn at in a frame of this size.
    static double scale(const QSizeF& size);
    // The glyph in a colour, on a transparent image of the given size.
    static QImage render(const QSize& size, const QColor& color, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override { return designSize; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The look of the inspect card: white content on a violet gradient with a
// soft violet shadow, darkened while pressed.
struct CardButtonStyle {
    static constexpr QMargins padding{16, 14, 16, 14};
    static QPainterPath shape(const QRectF& rect);
    static void paint(QPainter& painter, const QRectF& rect, bool pressed);
};

// The look of the full-width browse button: a faint fill and a hairline
// border in the palette's colours.
struct WideBorderedButtonStyle {
    static constexpr QMargins padding{0, 11, 0, 11};
    static QPainterPath shape(const QRectF& rect);
    static void paint(QPainter& painter, const QRectF& rect, bool pressed, const QPalette& palette);
};

// A button whose label is a layout of child widgets, drawn in one of the two
// styles; only its rounded shape takes clicks.
class StyledButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Style { card, wideBordered };

    StyledButton(Style style, QWidget* parent = nullptr);
    // The label: a widget laid out inside the style's padding.
    void setLabel(QWidget* label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    QPainterPath shape() const;

    Style style_;
    QWidget* label_ = nullptr;
};

// The Inspect section before any inspection: the logo, the tagline, a card
// that starts an interactive inspection (also on Return), a button to the
// All Windows browser, a menu of timed captures, a privacy note and a footer
// with the version.
class LandingView : public QWidget {
    Q_OBJECT
  public:
    explicit LandingView(AppModel& model, QWidget* parent = nullptr);

    StyledButton* inspectCard() const { return card_; }
    StyledButton* browseButton() const { return browse_; }
    QToolButton* timedMenuButton() const { return timed_; }
    QString footerVersion() const;
    // The line on what a Wayland session lets us inspect; null elsewhere.
    TextLabel* sessionNote() const { return sessionNote_; }

    // Whether the desktop session is a Wayland session.
    static bool waylandSession();

    // "Paneprobe " and the bundle's short version, else 1.0.
    static QString versionText(const Dictionary& info);

  private:
    QWidget* makeContent();
    QWidget* makeFooter();

    AppModel& model_;
    StyledButton* card_ = nullptr;
    StyledButton* browse_ = nullptr;
    QToolButton* timed_ = nullptr;
    QLabel* version_ = nullptr;
    TextLabel* sessionNote_ = nullptr;
};

} // namespace paneprobe
