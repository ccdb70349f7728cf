/*
 * Shows the progress of a restart run by a RestartCoordinator as a modal dialog. Each phaseChanged
 * signal re-runs render, which picks a spinner or a status symbol, writes the status text and
 * shows Cancel until the restart finishes or fails, Force Quit only after quitting timed out, and
 * Done at the end. Cancel, Done and a rejected dialog all lead to finish, which runs onDone at
 * most once and then hides the dialog if it still exists. A null coordinator is accepted: the
 * sheet then stays in the idle phase and its buttons only close it.
 */
#include "app/detail/RestartSheet.h"

#include "app/ui/ActivitySpinner.h"
#include "app/ui/Brand.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace paneprobe {
namespace {

using Kind = RestartCoordinator::Phase::Kind;

constexpr int kSymbolSize = 16;

} // namespace

RestartSheet::RestartSheet(RestartCoordinator* coordinator, std::function<void()> onDone, QWidget* parent)
    : QDialog(parent), coordinator_(coordinator), onDone_(std::move(onDone)) {
    // Modal to its parent window when there is one, otherwise to the whole application.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    name_ = coordinator ? QString::fromStdString(coordinator->details().name) : QString();
    setWindowTitle(QStringLiteral("Restart %1").arg(name_));
    setFixedWidth(440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Restart %1").arg(name_), this);
    title->setFont(TextStyles::font(TextStyle::headline));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    spinner_ = new ActivitySpinner(kSymbolSize, this);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    // Rich text lets render set the countdown digits in monospace; render escapes everything else.
    status_->setTextFormat(Qt::RichText);
    status_->setObjectName(QStringLiteral("status"));
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(status_, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    forceButton_ = new QPushButton(QStringLiteral("Force Quit and Restart"), this);
    doneButton_ = new QPushButton(QStringLiteral("Done"), this);
    for (QPushButton* button : {cancelButton_, forceButton_, doneButton_}) {
        // No button takes Enter by default; render makes Done the default only once the restart
        // has ended.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // Destructive: drawn in red.
    QPalette red = forceButton_->palette();
    red.setColor(QPalette::ButtonText, Brand::highlight(HighlightColor::red));
    forceButton_->setPalette(red);
    layout->addLayout(buttons);

    connect(cancelButton_, &QPushButton::clicked, this, &RestartSheet::cancel);
    connect(doneButton_, &QPushButton::clicked, this, &RestartSheet::finish);
    connect(forceButton_, &QPushButton::clicked, this, [this] {
        // The coordinator may be null, so the click is ignored then.
        if (coordinator_)
            coordinator_->forceQuitAndContinue();
    });
    if (coordinator)
        connect(coordinator, &RestartCoordinator::phaseChanged, this, &RestartSheet::render);
    render();
}

QString RestartSheet::statusText(const RestartCoordinator::Phase& phase, const QString& name) {
    switch (phase.kind()) {
    case Kind::idle:
    case Kind::quitting:
        // Idle shares the text of the quitting phase.
        return QStringLiteral("Asking %1 to quit…").arg(name);
    case Kind::waiting:
        return QStringLiteral("Waiting for %1 to exit (%2 s)…")
            .arg(name, QString::number(phase.secondsLeft()));
    case Kind::quitTimedOut:
        return QStringLiteral(
                   "%1 has not quit. It may be waiting for you to save changes. Switch to it, or force "
                   "quit (unsaved work is lost).")
            .arg(name);
    case Kind::forceQuitting:
        return QStringLiteral("Force quitting…");
    case Kind::relaunching:
        return QStringLiteral("Opening %1 again…").arg(name);
    case Kind::finished:
        return QStringLiteral("%1 restarted (new PID %2).").arg(name, QString::number(phase.newPID()));
    case Kind::failed:
        // A failure shows the coordinator's message as it is.
        return QString::fromStdString(phase.message());
    }
    return {};
}

void RestartSheet::render() {
    const RestartCoordinator::Phase phase =
        coordinator_ ? coordinator_->phase() : RestartCoordinator::Phase::idle();
    const Kind kind = phase.kind();

    QString symbol;
    QColor tint;
    switch (kind) {
    case Kind::quitTimedOut:
        symbol = QStringLiteral("exclamationmark.triangle");
        tint = Brand::highlight(HighlightColor::orange);
        break;
    case Kind::finished:
        symbol = QStringLiteral("checkmark.circle.fill");
        tint = Brand::highlight(HighlightColor::green);
        break;
    case Kind::failed:
        symbol = QStringLiteral("xmark.octagon");
        tint = Brand::highlight(HighlightColor::red);
        break;
    default:
        break;
    }
    // Phases without a symbol show the spinner instead, so exactly one of the two is visible.
    spinner_->setVisible(symbol.isEmpty());
    symbol_->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        symbol_->setPixmap(Symbols::pixmap(symbol, kSymbolSize, tint, devicePixelRatioF()));

    // The countdown's digits are set in the fixed-width font, so that the
    // text does not move as they change.
    QString html = statusText(phase, name_).toHtmlEscaped();
    if (kind == Kind::waiting) {
        const QString seconds = QString::number(phase.secondsLeft());
        // Waiting is rebuilt with its digits in a monospace span; only the name needs escaping,
        // since the seconds are digits.
        html = QStringLiteral("Waiting for %1 to exit (<span style=\"font-family: monospace\">%2</span> s)…")
                   .arg(name_.toHtmlEscaped(), seconds);
    }
    status_->setText(html);
    // Assistive technologies get the plain text, without markup.
    status_->setAccessibleName(statusText(phase, name_));

    const bool ended = kind == Kind::finished || kind == Kind::failed;
    doneButton_->setVisible(ended);
    doneButton_->setDefault(ended);
    cancelButton_->setVisible(!ended);
    forceButton_->setVisible(kind == Kind::quitTimedOut);
    // Button visibility and the wrapped status change the height; the width stays fixed at 440.
    adjustSize();
}

void RestartSheet::cancel() {
    if (coordinator_)
        coordinator_->cancel();
    // The coordinator is cancelled first, then the sheet ends the same way as Done.
    finish();
}

void RestartSheet::finish() {
    // Done, Cancel and reject can each arrive; ended_ makes onDone run only once.
    if (ended_)
        return;
    ended_ = true;
    // onDone may delete the sheet; the QPointer then turns null and hide is skipped.
    QPointer<RestartSheet> self(this);
    if (onDone_)
        onDone_();
    if (self)
        hide();
}

void RestartSheet::reject() {
    // While Cancel is shown the restart is still running, so closing the dialog cancels it; after
    // the end it acts like Done.
    if (cancelButton_->isVisible())
        cancel();
    else
        finish();
}

} // namespace paneprobe
