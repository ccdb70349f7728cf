/*
 * Builds one row of the detail list: a fixed-width label, a value of at most three lines, an
 * optional note, an "inferred" badge and a copy button. The constructor lays out the widgets and
 * ends by calling setDetailProperty, the same path every later change takes, to fill texts,
 * styles, accessible strings and visibility. The value is a LimitedLines label that caches its
 * wrapped lines for the last width, so height-for-width queries and resizes share one layout.
 * Hover, tracked from enter and leave events, decides whether the copy button shows, and presses
 * on the selectable value go out through the pressed signal.
 */
#include "app/detail/PropertyRow.h"

#include "app/ui/Badge.h"
#include "app/ui/Pasteboard.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace paneprobe {
namespace {

using Source = DetailProperty::Source;

// The label column's fixed width in pixels; every row uses it, so the values line up.
constexpr int kLabelWidth = 170;
constexpr int kValueLines = 3;

// Selectable text of at most a few lines, broken at word boundaries or
// anywhere in a long word; a cut text ends with an ellipsis. Only the start
// of the text that those lines can show is laid out (shownText), and the
// lines of the last width are kept, so that a layout pass lays it out once.
class LimitedLines : public QLabel {
  public:
    // lines_ is the most lines the value may take.
    LimitedLines(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void setFullText(QString text) {
        // An unchanged text keeps its current lines and layout.
        if (text == full_)
            return;
        full_ = std::move(text);
        shown_ = shownText(full_, lines_);
        // The cache is dropped so a new text is laid out even at the same width.
        fittedWidth_.reset();
        // The lines join into one newline-separated text; updateGeometry tells the layout the
        // height may have changed.
        setText(fitted(width()).join(QLatin1Char('\n')));
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Lines times line spacing plus 2: three lines at a spacing of 16 give 50. Calling fitted
        // here also fills the cache that resizeEvent reads at the same width.
        return static_cast<int>(fitted(width).size()) * fontMetrics().lineSpacing() + 2;
    }
    QSize sizeHint() const override {
        // The width hint is the whole shown text on one line.
        return {fontMetrics().horizontalAdvance(shown_) + 2, heightForWidth(width())};
    }
    // At any width the label may shrink to one line.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing() + 2}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = fitted(width()).join(QLatin1Char('\n'));
        // The text is set only when it changed, avoiding a needless relayout.
        if (shown != text())
            setText(shown);
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            // Line breaks depend on the font, so the cached lines are no longer valid.
            fittedWidth_.reset();
            updateGeometry();
        }
    }

  private:
    // The lines shown at a width.
    QStringList fitted(int width) const {
        // Laid out again only for a new width; the mutable cache lets const callers share it.
        if (width != fittedWidth_) {
            fittedLines_ = layOut(width);
            fittedWidth_ = width;
        }
        return fittedLines_;
    }

    QStringList layOut(int width) const {
        // Before the label has a width the text is kept whole, as a single entry.
        if (width <= 0)
            return {shown_};
        QStringList lines;
        const QFontMetrics metrics = fontMetrics();
        // start is the offset of the current paragraph in shown_, so the last line can take the
        // rest of the whole text, later paragraphs included.
        qsizetype start = 0;
        for (const QString& paragraph : shown_.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // With lines_ already minus one line collected, this line is the last: at 3, the
                // third line takes everything left.
                if (lines.size() == lines_ - 1) {
                    // The last line takes the rest of the text, cut to fit.
                    const QString rest = shown_.mid(start + line.textStart());
                    // Newlines become spaces so the remainder elides as one line.
                    const QString flat = QString(rest).replace(QLatin1Char('\n'), QLatin1Char(' '));
                    // The ellipsis appears only when the remainder is wider than the width.
                    lines << metrics.elidedText(flat, Qt::ElideRight, width);
                    layout.endLayout();
                    return lines;
                }
                // Trimming drops the spaces left at the wrap points.
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
            // Plus 1 steps over the newline that split the paragraphs.
            start += paragraph.size() + 1;
        }
        // Text that fits in fewer lines ends here, without an ellipsis.
        return lines;
    }

    QString full_;
    QString shown_;
    int lines_;
    mutable std::optional<int> fittedWidth_;
    mutable QStringList fittedLines_;
};

} // namespace

PropertyRow::PropertyRow(DetailProperty property, QWidget* parent)
    : QWidget(parent), property_(std::move(property)) {
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(12);

    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFixedWidth(kLabelWidth);
    label_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label_->setWordWrap(true);
    TextStyles::apply(label_, TextStyles::font(TextStyle::body), TextStyles::secondary(palette()));
    row->addWidget(label_, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout();
    stack->setSpacing(2);
    value_ = new LimitedLines(kValueLines, this);
    value_->setObjectName(QStringLiteral("value"));
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The list keeps the focus, so that its keys (Copy, the arrows) work
    // after a click on a value.
    value_->setFocusPolicy(Qt::NoFocus);
    // The filter lets a press on the value be re-emitted as the row's pressed signal.
    value_->installEventFilter(this);
    stack->addWidget(value_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    TextStyles::apply(note_, TextStyles::font(TextStyle::caption), TextStyles::tertiary(palette()));
    stack->addWidget(note_);
    row->addLayout(stack, 1);
    row->addSpacing(4);

    badge_ = new Badge(QStringLiteral("inferred"), std::nullopt, TextStyles::secondary(palette()), this);
    badge_->setObjectName(QStringLiteral("inferredBadge"));
    row->addWidget(badge_, 0, Qt::AlignTop);

    copy_ = new QToolButton(this);
    copy_->setAutoRaise(true);
    copy_->setIcon(Symbols::icon(QStringLiteral("doc.on.doc")));
    // The button is hidden through opacity rather than visibility, so it keeps its place and the
    // row does not shift when the pointer enters.
    copyOpacity_ = new QGraphicsOpacityEffect(copy_);
    copy_->setGraphicsEffect(copyOpacity_);
    // Copies the raw value, not the display text; without a value the button is disabled by
    // setHover.
    connect(copy_, &QToolButton::clicked, this, [this] { Pasteboard::copy(property_.value.value_or("")); });
    row->addWidget(copy_, 0, Qt::AlignTop);
    // The first fill goes through the same path as every later update.
    setDetailProperty(property_);
}

void PropertyRow::setDetailProperty(DetailProperty property) {
    property_ = std::move(property);
    setAccessibleName(accessibleText(property_));
    setAccessibleDescription(accessibleDescription(property_));
    label_->setText(QString::fromStdString(property_.label));
    // A present value is set in monospace in the window text colour; a missing one in the body
    // font and the secondary colour.
    if (property_.value) {
        TextStyles::apply(value_, TextStyles::monospaced(TextStyle::body),
                          palette().color(QPalette::WindowText));
    } else {
        TextStyles::apply(value_, TextStyles::font(TextStyle::body), TextStyles::secondary(palette()));
    }
    // The cast holds because value_ is created as a LimitedLines in the constructor.
    static_cast<LimitedLines*>(value_)->setFullText(QString::fromStdString(property_.displayValue()));
    const QString note = noteText(property_);
    note_->setText(note);
    // Hidden when empty so no blank line opens below the value.
    note_->setVisible(!note.isEmpty());
    badge_->setVisible(property_.source == Source::inferred);
    const QString copyLabel = QStringLiteral("Copy %1").arg(QString::fromStdString(property_.label));
    copy_->setToolTip(copyLabel);
    copy_->setAccessibleName(copyLabel);
    // Applied again because the button depends on the value: a hovered row whose value goes away
    // loses the button.
    setHover(hover_);
}

QString PropertyRow::accessibleText(const DetailProperty& property) {
    return QString::fromStdString(property.label + ": " + property.displayValue());
}

QString PropertyRow::accessibleDescription(const DetailProperty& property) {
    const QString note = noteText(property);
    // Without a note an inferred value is still announced as inferred.
    if (note.isEmpty() && property.source == Source::inferred)
        return QStringLiteral("Inferred");
    return note;
}

QString PropertyRow::noteText(const DetailProperty& property) {
    if (!property.note)
        return {};
    switch (property.source) {
    case Source::reported:
        // Reported values never show their note, even when one is set.
        return {};
    case Source::inferred:
        return QStringLiteral("Inferred: %1").arg(QString::fromStdString(*property.note));
    case Source::unavailable:
        return QString::fromStdString(*property.note);
    }
    return {};
}

int PropertyRow::heightForWidth(int width) const {
    // The layout sums the wrapped heights of the label, value and note at this width.
    return layout()->heightForWidth(width);
}

void PropertyRow::enterEvent(QEnterEvent* event) {
    setHover(true);
    QWidget::enterEvent(event);
}

void PropertyRow::leaveEvent(QEvent* event) {
    setHover(false);
    QWidget::leaveEvent(event);
}

bool PropertyRow::eventFilter(QObject* watched, QEvent* event) {
    // The value is selectable text; a click on it still selects the row.
    if (watched == value_ && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is not consumed, so the label can still begin a text selection.
        emit pressed(press->button(), press->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyRow::setHover(bool hover) {
    hover_ = hover;
    // The button shows only while hovered and only when there is a value to copy.
    const bool shown = hover && property_.value.has_value();
    copyOpacity_->setOpacity(shown ? 1.0 : 0.0);
    copy_->setEnabled(shown);
}

} // namespace paneprobe
