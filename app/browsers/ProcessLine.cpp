/*
 * Builds the list row widget for one process: an icon, a names column that yields width first, and
 * a right-aligned column with the pid and a window summary. The summary goes in a SummaryLabel
 * that splits summaryText into a head it may shorten and a " · state" tail it keeps whole,
 * re-eliding whenever its width or font changes. The second names line comes from identifierText.
 */
#include "app/browsers/ProcessLine.h"

#include "app/ui/Badge.h"
#include "app/ui/Brand.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"
#include "app/ui/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {

namespace {

// The window count and kind, then the state: when the line is narrow the
// kind gives way ("…") and the state stays whole. Its accessible name is
// the full text.
class SummaryLabel : public QLabel {
  public:
    // The accessible name keeps the full text even while the shown text is shortened; elide runs
    // here so text is set before the first resize.
    SummaryLabel(QString head, QString tail, QWidget* parent)
        : QLabel(parent), head_(std::move(head)), tail_(std::move(tail)) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(head_ + tail_);
        elide();
    }

    // The ideal width fits the whole text plus the 2 pixels elide also reserves; the minimum fits
    // only "…" and the tail, so a layout can shrink it down to just the state.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(head_ + tail_) + 2, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…") + tail_) + 2,
                QLabel::sizeHint().height()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

  private:
    void elide() {
        const QFontMetrics metrics = fontMetrics();
        // The tail's advance comes off first and the head gets the rest: a 120-pixel label whose
        // tail needs 50 leaves the head 68. The clamp at 0 covers a label narrower than its tail.
        const int room = std::max(width() - 2 - metrics.horizontalAdvance(tail_), 0);
        QString head = metrics.elidedText(head_, Qt::ElideRight, room);
        // elidedText gives an empty string when not even "…" fits; a bare "…" keeps the cut head
        // visible.
        if (head.isEmpty())
            head = QStringLiteral("…");
        setText(head + tail_);
    }

    QString head_;
    QString tail_;
};

} // namespace

ProcessLine::ProcessLine(ProcessRow row, bool focused, const QIcon& icon, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), focused_(focused) {
    setToolTip(plainToolTip(qtShownText(row_.executablePath.value_or(""), kToolTipLines)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 4, 3);
    layout->setSpacing(10);

    auto* image = new QLabel(this);
    image->setFixedSize(24, 24);
    image->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
    layout->addWidget(image, 0, Qt::AlignVCenter);

    // The names take what the pid and the summary leave; the name gives way
    // first ("…"), down to a few letters.
    auto* namesBox = new QWidget(this);
    // Ignored makes the names column disregard its contents' size hints and take whatever width
    // stretch factor 1 leaves beside the image and the facts column.
    namesBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* names = new QVBoxLayout(namesBox);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    auto* name = new ElidedLabel(qtText(row_.name), Qt::ElideRight, namesBox);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(TextStyles::font(TextStyle::body, QFont::Medium));
    // The floor is the first four letters plus "…", but never more than the whole name's hint, so
    // a three-letter name claims no room for an ellipsis.
    name->setMinimumWidth(std::min(
        name->sizeHint().width(), name->fontMetrics().horizontalAdvance(name->fullText().left(4) + "…") + 2));
    // The name takes the row's width up to its whole text; only what is
    // left goes after the version and the badge.
    title->addWidget(name);
    if (row_.version) {
        auto* version =
            new TextLabel(qtShownText(*row_.version), TextStyle::caption, TextTone::secondary, namesBox);
        version->setObjectName(QStringLiteral("version"));
        version->setTextFormat(Qt::PlainText);
        title->addWidget(version);
    }
    if (focused_) {
        auto* badge = new Badge(QStringLiteral("Parent"), std::nullopt, Brand::accent(palette()), namesBox);
        badge->setObjectName(QStringLiteral("parentBadge"));
        title->addWidget(badge);
    }
    title->addStretch(1);
    names->addLayout(title);
    auto* identifier = new ElidedLabel(identifierText(row_), Qt::ElideMiddle, namesBox);
    identifier->setObjectName(QStringLiteral("identifier"));
    TextStyles::apply(identifier, TextStyles::font(TextStyle::caption), TextStyles::secondary(palette()));
    names->addWidget(identifier);
    layout->addWidget(namesBox, 1);

    auto* facts = new QVBoxLayout();
    facts->setSpacing(2);
    auto* pid = new QLabel(row_.pid == WindowInfo::noOwnerPID ? QStringLiteral("No PID")
                                                              : QStringLiteral("PID %1").arg(row_.pid),
                           this);
    pid->setObjectName(QStringLiteral("pid"));
    pid->setFont(TextStyles::monospaced(TextStyle::caption));
    facts->addWidget(pid, 0, Qt::AlignRight);
    const QString summaryFull = summaryText(row_);
    const QString state = QStringLiteral(" · ") + qtText(row_.state);
    // summaryText ends with exactly " · " and the state, so cutting that many characters off the
    // end leaves "<n> window(s) · <kind>" as the head; the tail built here must match that format
    // or the split lands mid-word.
    auto* summary = new SummaryLabel(summaryFull.left(summaryFull.size() - state.size()), state, this);
    summary->setObjectName(QStringLiteral("summary"));
    TextStyles::apply(summary, TextStyles::font(TextStyle::caption2), TextStyles::secondary(palette()));
    summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facts->addWidget(summary);
    layout->addLayout(facts);
}

QString ProcessLine::summaryText(const ProcessRow& row) {
    const std::size_t count = row.windows.size();
    // The "s" is dropped only for a count of exactly one, so zero windows reads "0 windows".
    return QStringLiteral("%1 window%2 · %3 · %4")
        .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"), qtText(row.kind),
             qtText(row.state));
}

QString ProcessLine::identifierText(const ProcessRow& row) {
    if (row.bundleIdentifier)
        return qtText(*row.bundleIdentifier);
    return qtText(row.executablePath.value_or(""));
}

} // namespace paneprobe
