#include "app/detail/PropertyRow.h"

#include "app/ui/Badge.h"
#include "app/ui/Pasteboard.h"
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

namespace paneprobe {
namespace {

using Source = DetailProperty::Source;

constexpr int kLabelWidth = 170;
constexpr int kValueLines = 3;

// Selectable text of at most a few lines, broken at word boundaries or
// anywhere in a long word; a cut text ends with an ellipsis.
class LimitedLines : public QLabel {
  public:
    LimitedLines(QString text, int lines, QWidget* parent)
        : QLabel(parent), full_(std::move(text)), lines_(lines) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setText(full_);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return static_cast<int>(fitted(width).size()) * fontMetrics().lineSpacing() + 2;
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(full_) + 2, heightForWidth(width())};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing() + 2}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = fitted(width()).join(QLatin1Char('\n'));
        if (shown != text())
            setText(shown);
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            updateGeometry();
    }

  private:
    // The lines shown at a width.
    QStringList fitted(int width) const {
        if (width <= 0)
            return {full_};
        QStringList lines;
        const QFontMetrics metrics = fontMetrics();
        qsizetype start = 0;
        for (const QString& paragraph : full_.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                if (lines.size() == lines_ - 1) {
                    // The last line takes the rest of the text, cut to fit.
                    const QString rest = full_.mid(start + line.textStart());
                    const QString flat = QString(rest).replace(QLatin1Char('\n'), QLatin1Char(' '));
                    lines << metrics.elidedText(flat, Qt::ElideRight, width);
                    layout.endLayout();
                    return lines;
                }
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
            start += paragraph.size() + 1;
        }
        return lines;
    }

    QString full_;
    int lines_;
};

} // namespace

PropertyRow::PropertyRow(DetailProperty property, QWidget* parent)
    : QWidget(parent), property_(std::move(property)) {
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString::fromStdString(property_.label + ": " + property_.displayValue()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(12);

    auto* label = new QLabel(QString::fromStdString(property_.label), this);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(kLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setWordWrap(true);
    TextStyles::apply(label, TextStyles::font(TextStyle::body), TextStyles::secondary(palette()));
    row->addWidget(label, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout();
    stack->setSpacing(2);
    value_ = new LimitedLines(QString::fromStdString(property_.displayValue()), kValueLines, this);
    value_->setObjectName(QStringLiteral("value"));
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (property_.value) {
        TextStyles::apply(value_, TextStyles::monospaced(TextStyle::body),
                          palette().color(QPalette::WindowText));
    } else {
        TextStyles::apply(value_, TextStyles::font(TextStyle::body), TextStyles::secondary(palette()));
    }
    value_->installEventFilter(this);
    stack->addWidget(value_);

    if (const QString note = noteText(property_); !note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setObjectName(QStringLiteral("note"));
        noteLabel->setTextFormat(Qt::PlainText);
        noteLabel->setWordWrap(true);
        TextStyles::apply(noteLabel, TextStyles::font(TextStyle::caption), TextStyles::tertiary(palette()));
        stack->addWidget(noteLabel);
    }
    row->addLayout(stack, 1);
    row->addSpacing(4);

    if (property_.source == Source::inferred) {
        auto* badge =
            new Badge(QStringLiteral("inferred"), std::nullopt, TextStyles::secondary(palette()), this);
        badge->setObjectName(QStringLiteral("inferredBadge"));
        row->addWidget(badge, 0, Qt::AlignTop);
    }

    copy_ = new QToolButton(this);
    copy_->setAutoRaise(true);
    copy_->setIcon(Symbols::icon(QStringLiteral("doc.on.doc")));
    const QString copyLabel = QStringLiteral("Copy %1").arg(QString::fromStdString(property_.label));
    copy_->setToolTip(copyLabel);
    copy_->setAccessibleName(copyLabel);
    copyOpacity_ = new QGraphicsOpacityEffect(copy_);
    copy_->setGraphicsEffect(copyOpacity_);
    connect(copy_, &QToolButton::clicked, this, [this] { Pasteboard::copy(property_.value.value_or("")); });
    row->addWidget(copy_, 0, Qt::AlignTop);
    setHover(false);
}

QString PropertyRow::noteText(const DetailProperty& property) {
    if (!property.note)
        return {};
    switch (property.source) {
    case Source::reported:
        return {};
    case Source::inferred:
        return QStringLiteral("Inferred: %1").arg(QString::fromStdString(*property.note));
    case Source::unavailable:
        return QString::fromStdString(*property.note);
    }
    return {};
}

int PropertyRow::heightForWidth(int width) const {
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
    if (watched == value_ && event->type() == QEvent::MouseButtonPress)
        emit pressed(static_cast<QMouseEvent*>(event)->modifiers());
    return QWidget::eventFilter(watched, event);
}

void PropertyRow::setHover(bool hover) {
    hover_ = hover;
    const bool shown = hover && property_.value.has_value();
    copyOpacity_->setOpacity(shown ? 1.0 : 0.0);
    copy_->setEnabled(shown);
}

} // namespace paneprobe
