/*
 * Builds the card at the top of a window detail: the app icon, three one-line eliding labels
 * (name, identifier, and a subtitle with a loading spinner), a reveal button, and a "More actions"
 * menu. render copies the model's current process details into process_, then refreshes the texts
 * and decides which actions are enabled. It runs from setModel and on the model's processChanged
 * and loadingChanged signals. The button and menu handlers read process_ as of the last render.
 * fitReveal runs after every render and resize and drops the reveal button's label when the lines
 * need the room. Workspace failures are reported through DetailDialogs::current().inform.
 */
#include "app/detail/DetailHeaderCard.h"

#include "app/detail/DetailDialogs.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/ui/ActivitySpinner.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/MenuItems.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"
#include "platform/applications/RunningApplication.h"
#include "platform/applications/Workspace.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {
namespace {

// A long text ends in "…" rather than widening the pane; the tooltip and
// the accessible name keep it whole.
ElidedLabel* cutLabel(QWidget* parent, bool selectable) {
    auto* label = new ElidedLabel(QString(), Qt::ElideRight, parent);
    label->setToolTipWhenCut(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The card's lines are one line each: a line break that a client wrote into
// its title or name shows as a space.
QString oneLine(QString text) {
    // CRLF is replaced first so that it becomes one space rather than two: "a\r\nb" gives "a b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Any remaining lone CR, LF, line separator or paragraph separator becomes a space as well.
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

// The length of the highlight flash, in seconds, passed to HighlightFlasher.
constexpr double kFlashSeconds = 2.0;
// The same spacing goes into the layout and into fitReveal's width sum, so the computed width of
// the subtitle row matches what the layout gives.
constexpr int kSubtitleSpacing = 6;

} // namespace

DetailHeaderCard::DetailHeaderCard(WindowDetailModel* model, AppModel* app, QWidget* parent)
    : QWidget(parent), app_(app) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);

    icon_ = new QLabel(this);
    icon_->setFixedSize(56, 56);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout();
    stack->setSpacing(3);
    name_ = cutLabel(this, true);
    name_->setObjectName(QStringLiteral("appName"));
    QFont title = TextStyles::font(TextStyle::title);
    title.setWeight(QFont::DemiBold);
    name_->setFont(title);
    stack->addWidget(name_);
    identifier_ = cutLabel(this, true);
    identifier_->setObjectName(QStringLiteral("identifier"));
    TextStyles::apply(identifier_, TextStyles::monospaced(TextStyle::callout),
                      TextStyles::secondary(palette()));
    stack->addWidget(identifier_);
    auto* subtitleRow = new QHBoxLayout();
    subtitleRow->setSpacing(kSubtitleSpacing);
    subtitle_ = cutLabel(this, false);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    // Digits of the fixed-width font keep their width.
    TextStyles::apply(subtitle_, TextStyles::monospaced(TextStyle::callout),
                      TextStyles::secondary(palette()));
    subtitleRow->addWidget(subtitle_);
    spinner_ = new ActivitySpinner(10, this);
    subtitleRow->addWidget(spinner_);
    subtitleRow->addStretch(1);
    stack->addLayout(subtitleRow);
    row->addLayout(stack, 1);
    row->addSpacing(8);

    reveal_ = new QPushButton(Symbols::icon(QStringLiteral("folder")),
                              Wording::text(Wording::table().revealInFileViewer), this);
    reveal_->setToolTip(Wording::text(Wording::table().revealHelp));
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (!process_)
            return;
        // The bundle path is preferred; the executable path is used only when there is no bundle
        // path. With neither, the click does nothing.
        const auto path = process_->bundlePath ? process_->bundlePath : process_->executablePath;
        if (path)
            reveal(*path);
    });
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    // The label is kept so fitReveal can restore it. The accessible name keeps the label while the
    // button shows only its icon.
    revealText_ = reveal_->text();
    reveal_->setAccessibleName(revealText_);

    moreMenu_ = new QMenu(this);
    activate_ = MenuItems::add(moreMenu_, QStringLiteral("Activate Application"), this, [this] {
        if (!process_)
            return;
        // The live application is looked up by PID at click time; when none is found or it has
        // terminated, nothing happens.
        const auto running = RunningApplications::withProcessIdentifier(process_->pid);
        if (running && !running->isTerminated())
            running->activate();
    });
    open_ = MenuItems::add(moreMenu_, QStringLiteral("Open Application"), this, [this] {
        if (!process_ || !process_->bundlePath)
            return;
        OpenConfiguration configuration;
        configuration.activates = true;
        // The name is copied when the action is triggered, so the failure alert names the
        // application that was asked for even if a later render changes the label.
        const QString name = name_->fullText();
        Workspace::openApplication(*process_->bundlePath, configuration, this,
                                   [this, name](Result<RunningApplication, WorkspaceError> opened) {
                                       if (!opened)
                                           tellFailure(QStringLiteral("%1 could not be opened.").arg(name),
                                                       opened.error());
                                   });
    });
    revealExecutable_ =
        MenuItems::add(moreMenu_, Wording::text(Wording::table().revealExecutable), this, [this] {
            if (process_ && process_->executablePath)
                reveal(*process_->executablePath);
        });
    moreMenu_->addSeparator();
    highlight_ = MenuItems::add(moreMenu_, QStringLiteral("Highlight Window on Screen"), this, [this] {
        // model_ and app_ are QPointers; if either has gone, the action does nothing.
        if (model_ && app_)
            HighlightFlasher::shared().flash(model_->window(), QString::fromStdString(model_->appName()),
                                             model_->icon(), app_->settings(), kFlashSeconds);
    });
    parent_ = MenuItems::add(moreMenu_, QStringLiteral("Inspect Parent Process"), this, [this] {
        // A missing parent PID or one below 2 is ignored, the same test render uses to enable this
        // action.
        if (!app_ || !process_ || !process_->ppid || *process_->ppid < 2)
            return;
        // The process focus is set before the sidebar switches to the processes section.
        app_->setProcessFocusPID(*process_->ppid);
        app_->setSection(SidebarSection::processes);
    });
    more_ = makeMenuButton(QStringLiteral("ellipsis.circle"), QStringLiteral("More actions"),
                           QStringLiteral("More actions"), moreMenu_, this);
    more_->setObjectName(QStringLiteral("moreActions"));
    row->addWidget(more_, 0, Qt::AlignVCenter);

    // setModel comes last because render touches every label, button and action created above.
    setModel(model);
}

void DetailHeaderCard::setModel(WindowDetailModel* model) {
    // Drops every connection from the old model to this card, so its signals no longer trigger a
    // render here.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        for (auto signal : {&WindowDetailModel::processChanged, &WindowDetailModel::loadingChanged})
            connect(model_, signal, this, &DetailHeaderCard::render);
    }
    // With a null model, render returns at once and the card keeps showing what it last rendered.
    render();
}

void DetailHeaderCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base handler runs first so the widths read by fitReveal are the new ones.
    fitReveal();
}

void DetailHeaderCard::reveal(const std::string& path) {
    // The alert names only the file; the full path goes to the file manager.
    const QString file = QFileInfo(QString::fromStdString(path)).fileName();
    Workspace::activateFileViewerSelecting(
        {path}, this, [this, file](Result<std::monostate, WorkspaceError> shown) {
            if (!shown)
                tellFailure(QStringLiteral("“%1” could not be shown in a file manager.").arg(file),
                            shown.error());
        });
}

void DetailHeaderCard::tellFailure(const QString& message, const WorkspaceError& error) {
    // The error's localized description becomes the informative text, and the alert opens from
    // this card's window.
    DetailDialogs::current().inform(message, QString::fromStdString(error.localizedDescription), window());
}

void DetailHeaderCard::fitReveal() {
    // The labelled width is measured only while the label is shown; once compact, the size hint
    // would describe the icon alone, so the last labelled width is kept.
    if (!reveal_->text().isEmpty())
        labelledRevealWidth_ = reveal_->sizeHint().width();
    // The lines' room were the button labelled; the layout has placed both.
    const int room = name_->width() + reveal_->width() - labelledRevealWidth_;
    int subtitleRow = subtitle_->sizeHint().width();
    if (!spinner_->isHidden())
        subtitleRow += kSubtitleSpacing + spinner_->sizeHint().width();
    const int needed = std::max({name_->sizeHint().width(), identifier_->sizeHint().width(), subtitleRow});
    const bool compact = room < needed;
    // The text is set only when the compact state changes, so a resize that keeps the state does
    // not touch the button.
    if (compact != reveal_->text().isEmpty())
        reveal_->setText(compact ? QString() : revealText_);
}

QString DetailHeaderCard::subtitle() const {
    if (!model_)
        return {};
    // The parts are joined with " · ", e.g. "PID 412 · Version 2.1 · Window 88"; the version part
    // is left out when it is unknown.
    QStringList parts{qtText(model_->window().pidText())};
    if (process_ && process_->version)
        parts << QStringLiteral("Version %1").arg(qtText(*process_->version));
    parts << QStringLiteral("Window %1").arg(model_->window().id);
    return parts.join(QStringLiteral(" · "));
}

void DetailHeaderCard::render() {
    if (!model_)
        return;
    // Later clicks act on this copy until the next render.
    process_ = model_->process();
    const WindowInfo& window = model_->window();

    icon_->setPixmap(model_->icon().pixmap(QSize(56, 56), devicePixelRatioF()));
    name_->setFullText(oneLine(qtText(model_->appName())));
    // The identifier line falls back from the bundle identifier, to the window's display title, to
    // the wording for "no bundle identifier".
    if (process_ && process_->bundleIdentifier)
        identifier_->setFullText(oneLine(qtText(*process_->bundleIdentifier)));
    else if (const auto title = window.displayTitle())
        identifier_->setFullText(oneLine(qtText(*title)));
    else
        identifier_->setFullText(Wording::text(Wording::table().noBundleIdentifier));
    subtitle_->setFullText(subtitle());
    spinner_->setVisible(model_->loading());

    // Each enable condition mirrors the guard in that action's handler, so an enabled action has
    // the facts it needs.
    reveal_->setEnabled(process_ && (process_->bundlePath || process_->executablePath));
    activate_->setEnabled(process_ && process_->hasAppRecord);
    open_->setEnabled(process_ && process_->bundlePath);
    revealExecutable_->setEnabled(process_ && process_->executablePath);
    // Highlighting is offered only while the window is on screen.
    highlight_->setEnabled(window.isOnScreen);
    parent_->setEnabled(process_ && process_->ppid && *process_->ppid >= 2);
    fitReveal();
}

void DetailHeaderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.25 inset keeps the 0.5-wide stroke inside the widget's rectangle.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    QColor fill = palette().color(QPalette::WindowText);
    // The fill is the text colour at an alpha of 0.045, so the faint tint follows the palette
    // whether it is light or dark.
    fill.setAlphaF(0.1 * 0.45);
    painter.fillPath(shape, fill);
    QColor border = palette().color(QPalette::Mid);
    border.setAlphaF(0.6);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(shape);
}

} // namespace paneprobe
