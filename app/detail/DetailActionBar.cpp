/*
 * Builds the action strip under a window detail and keeps it in step with a WindowDetailModel and
 * the AppModel's settings. The constructor creates the buttons and menus once; each click goes
 * through a DetailActions value built from the current model, app and top-level window, so a model
 * swapped by setModel is the one acted on. render refreshes enabled states, the redaction check
 * and tool tips when the model or the settings signal a change. measure caches the layout width of
 * the full and compact label variants, resizeEvent picks compact when the full width does not fit,
 * and font or style changes clear that cache.
 */
#include "app/detail/DetailActionBar.h"

#include "app/detail/DetailActions.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/ui/Brand.h"
#include "app/ui/MenuItems.h"
#include "app/ui/Pasteboard.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QToolButton>

namespace paneprobe {
namespace {

// The large control size.
constexpr int kControlHeight = 30;

// Each action's two labels, chosen by setCompact.
struct Labels {
    const char* full;
    const char* compact;
};
constexpr Labels kCopy{"Copy Details", "Copy"};
constexpr Labels kExport{"Export Report", "Export"};
constexpr Labels kQuit{"Quit Application", "Quit"};
constexpr Labels kRestart{"Restart Application", "Restart"};

} // namespace

OutlineButton::OutlineButton(const QColor& tint, QWidget* parent) : QPushButton(parent), tint_(tint) {
    QFont font = TextStyles::font(TextStyle::body);
    font.setWeight(QFont::Medium);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
}

// Text plus 24 of padding, plus the icon and a 6-pixel gap when there is one: text 80 with a
// 16-pixel icon gives 126.
QSize OutlineButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 24;
    if (!icon().isNull())
        width += iconSize().width() + 6;
    return {width, std::max(kControlHeight, metrics.height() + 10)};
}

void OutlineButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = TextStyles::secondary(palette());
    const QColor foreground = isEnabled() ? tint_ : secondary;

    // Inset by half a pixel so the 1-pixel antialiased border lies on pixel centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 7, 7);
    // The fill is the tint at low alpha, stronger while pressed; a disabled border uses the
    // secondary colour at 0.4 of its own alpha.
    QColor fill = tint_;
    fill.setAlphaF(isDown() ? 0.16 : 0.05);
    painter.fillPath(shape, fill);
    QColor border = isEnabled() ? tint_ : secondary;
    border.setAlphaF(isEnabled() ? 0.7 : 0.4 * secondary.alphaF());
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);

    // Icon and title, centred together.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 6;
    // Icon and text are centred as one block: width 126, text 80 and icon 16 + 6 give x = 12.
    int x = (width() - textWidth - iconWidth) / 2;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        // A symbol tinted to the foreground colour; when that yields nothing, the icon's own
        // pixmap in normal or disabled mode is drawn.
        const QPixmap pixmap = Symbols::pixmap(icon().name(), size.width(), foreground, devicePixelRatioF());
        const QPixmap drawn =
            pixmap.isNull() ? icon().pixmap(size, isEnabled() ? QIcon::Normal : QIcon::Disabled) : pixmap;
        painter.drawPixmap(x, (height() - size.height()) / 2, drawn);
        x += iconWidth;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

DetailActionBar::DetailActionBar(WindowDetailModel* model, AppModel* app, QWidget* parent)
    : QWidget(parent), app_(app) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The bar narrows to its compact variant, not to the labels it shows.
    row->setSizeConstraint(QLayout::SetNoConstraint);

    copy_ = new QToolButton(this);
    copy_->setObjectName(QStringLiteral("copy"));
    copy_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy_->setPopupMode(QToolButton::MenuButtonPopup);
    copy_->setIcon(Symbols::icon(QStringLiteral("doc.on.doc")));
    copy_->setMinimumHeight(kControlHeight);
    copy_->setToolTip(QStringLiteral(
        "Copy the complete details as text. The arrow offers Markdown, JSON and single values."));
    // A click on the main part copies plain text; the arrow opens copyMenu_ because of
    // MenuButtonPopup.
    connect(copy_, &QToolButton::clicked, this, [this] { actions().copyReport(ReportFormat::text); });

    copyMenu_ = new QMenu(copy_);
    MenuItems::add(copyMenu_, QStringLiteral("Copy Complete Details"), this,
                   [this] { actions().copyReport(ReportFormat::text); });
    MenuItems::add(copyMenu_, QStringLiteral("Copy as Markdown"), this,
                   [this] { actions().copyReport(ReportFormat::markdown); });
    MenuItems::add(copyMenu_, QStringLiteral("Copy as JSON"), this,
                   [this] { actions().copyReport(ReportFormat::json); });
    copyMenu_->addSeparator();
    // Kept so render can enable it only when the process has a bundle identifier; with no process
    // it copies an empty string.
    copyBundleID_ =
        MenuItems::add(copyMenu_, Wording::text(Wording::table().copyBundleIdentifier), this, [this] {
            const auto& process = model_->process();
            Pasteboard::copy(process ? process->bundleIdentifier.value_or("") : "");
        });
    MenuItems::add(copyMenu_, QStringLiteral("Copy Process ID"), this, [this] {
        const WindowInfo& window = model_->window();
        // An empty string when the window has no owner pid.
        Pasteboard::copy(window.hasOwnerPID() ? std::to_string(window.ownerPID) : "");
    });
    MenuItems::add(copyMenu_, QStringLiteral("Copy Window ID"), this,
                   [this] { Pasteboard::copy(std::to_string(model_->window().id)); });
    copyExecutable_ = MenuItems::add(copyMenu_, QStringLiteral("Copy Executable Path"), this, [this] {
        const auto& process = model_->process();
        Pasteboard::copy(process ? process->executablePath.value_or("") : "");
    });
    copyMenu_->addSeparator();
    redact_ = copyMenu_->addAction(QStringLiteral("Redact Personal Information"));
    redact_->setCheckable(true);
    MenuItems::onToggled(redact_, this, [this](bool on) {
        // Skips updateSettings when the setting already has this value.
        if (!app_ || app_->settings().redactSensitiveData == on)
            return;
        app_->updateSettings([on](AppSettings& settings) { settings.redactSensitiveData = on; });
    });
    copy_->setMenu(copyMenu_);
    row->addWidget(copy_);

    export_ = new QPushButton(Symbols::icon(QStringLiteral("square.and.arrow.up")), QString(), this);
    export_->setObjectName(QStringLiteral("export"));
    export_->setMinimumHeight(kControlHeight);
    connect(export_, &QPushButton::clicked, this, [this] { actions().exportReport(); });
    row->addWidget(export_);

    // The stretch pushes more, quit and restart to the right edge; the extra spacing keeps a gap
    // when the stretch has no room.
    row->addStretch(1);
    row->addSpacing(8);

    moreMenu_ = new QMenu(this);
    close_ = MenuItems::add(moreMenu_, QStringLiteral("Close Window…"), this,
                            [this] { actions().confirmClose(); });
    // A disabled entry whose text render sets to the reason closing is unavailable; hidden when
    // closing is available.
    closeReason_ = moreMenu_->addAction(QString());
    closeReason_->setEnabled(false);
    moreMenu_->addSeparator();
    // Its text names the application, so render sets it.
    forceQuit_ = MenuItems::add(moreMenu_, QString(), this, [this] { actions().confirmQuit(true); });
    more_ =
        makeMenuButton(QStringLiteral("ellipsis"), QStringLiteral("Close only this window, or force quit"),
                       QStringLiteral("More process actions"), moreMenu_, this);
    more_->setObjectName(QStringLiteral("more"));
    row->addWidget(more_);

    quit_ = new OutlineButton(Brand::highlight(HighlightColor::red), this);
    quit_->setObjectName(QStringLiteral("quit"));
    quit_->setIcon(Symbols::icon(QStringLiteral("power")));
    connect(quit_, &QPushButton::clicked, this, [this] { actions().confirmQuit(false); });
    row->addWidget(quit_);

    restart_ = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise"), Qt::white), QString(), this);
    restart_->setObjectName(QStringLiteral("restart"));
    restart_->setMinimumHeight(kControlHeight);
    const QColor violet = Brand::violet();
    // Violet background, darker when pressed; when disabled the violet and white text are drawn
    // translucent.
    restart_->setStyleSheet(
        QStringLiteral("QPushButton#restart { background: %1; color: white; border: none; "
                       "border-radius: 6px; padding: 4px 12px; font-weight: 500; }"
                       "QPushButton#restart:pressed { background: %2; }"
                       "QPushButton#restart:disabled { background: %3; color: %4; }")
            .arg(violet.name(), violet.darker(120).name(),
                 QColor(violet.red(), violet.green(), violet.blue(), 90).name(QColor::HexArgb),
                 QColor(255, 255, 255, 170).name(QColor::HexArgb)));
    connect(restart_, &QPushButton::clicked, this, [this] { actions().confirmRestart(); });
    row->addWidget(restart_);

    // A settings change re-renders the redaction check and the export tool tip.
    if (app_)
        connect(app_, &AppModel::settingsAssigned, this, &DetailActionBar::render);
    // Labels are set first; setModel then connects the model and renders once.
    setCompact(false);
    setModel(model);
}

void DetailActionBar::setModel(WindowDetailModel* model) {
    // Drops every connection from the old model to this bar, so it no longer triggers render.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        for (auto signal : {&WindowDetailModel::processChanged, &WindowDetailModel::closeAvailabilityChanged,
                            &WindowDetailModel::loadingChanged})
            connect(model_, signal, this, &DetailActionBar::render);
    }
    render();
}

// Built per call, so each action uses the current model and the top-level window the bar is in.
DetailActions DetailActionBar::actions() const {
    return DetailActions{model_, app_, window()};
}

void DetailActionBar::render() {
    // Both are read below; without either, nothing is updated.
    if (!model_ || !app_)
        return;
    const auto& process = model_->process();
    const QString appName = qtShownText(model_->appName());
    const auto reason = model_->protection().reason();

    copyBundleID_->setEnabled(process && process->bundleIdentifier);
    copyExecutable_->setEnabled(process && process->executablePath);
    {
        // Blocks toggled so setting the check from the settings does not run the toggle handler.
        const QSignalBlocker block(redact_);
        redact_->setChecked(app_->settings().redactSensitiveData);
    }

    export_->setToolTip(
        QStringLiteral("Save a diagnostic report (%1). Redaction removes titles, user names and home "
                       "folder paths when turned on.")
            .arg(QString::fromUtf8(label(app_->settings().defaultExportFormat).data())));

    const auto& close = model_->closeAvailability();
    // Closing is offered only when the availability is unique; otherwise its reason is shown
    // instead.
    close_->setEnabled(close.isUnique());
    closeReason_->setVisible(!close.isUnique());
    closeReason_->setText(literalMnemonicText(qtShownText(close.reason)));
    forceQuit_->setText(literalMnemonicText(QStringLiteral("Force Quit %1…").arg(appName)));
    // A protection reason disables force quit, quit and restart alike.
    forceQuit_->setEnabled(!reason);

    quit_->setEnabled(!reason);
    // The application's name is shown as written.
    quit_->setToolTip(plainToolTip(
        reason ? qtShownText(*reason, kToolTipLines)
               : QStringLiteral("Ask %1 to quit. This closes all of its windows.").arg(appName)));

    // Restart also needs a bundle path; without one its tool tip explains that.
    const bool hasBundle = process && process->bundlePath;
    restart_->setEnabled(!reason && hasBundle);
    if (reason)
        restart_->setToolTip(plainToolTip(qtShownText(*reason, kToolTipLines)));
    else if (hasBundle)
        restart_->setToolTip(plainToolTip(
            QStringLiteral("Quit %1, wait until it has exited, then open it again.").arg(appName)));
    else
        restart_->setToolTip(Wording::text(Wording::table().restartNeedsBundle));
}

void DetailActionBar::setCompact(bool compact) {
    compact_ = compact;
    copy_->setText(QString::fromUtf8(compact ? kCopy.compact : kCopy.full));
    export_->setText(QString::fromUtf8(compact ? kExport.compact : kExport.full));
    quit_->setText(QString::fromUtf8(compact ? kQuit.compact : kQuit.full));
    restart_->setText(QString::fromUtf8(compact ? kRestart.compact : kRestart.full));
    quit_->updateGeometry();
}

// Cached: -1 means not yet measured. Each variant is set in turn and the layout invalidated so its
// sizeHint reflects the new labels; the previous variant is then restored. The const_cast lets the
// const minimumSizeHint trigger it.
void DetailActionBar::measure() const {
    if (fullWidth_ >= 0)
        return;
    auto* self = const_cast<DetailActionBar*>(this);
    const bool was = compact_;
    for (bool compact : {false, true}) {
        self->setCompact(compact);
        layout()->invalidate();
        (compact ? compactWidth_ : fullWidth_) = layout()->sizeHint().width();
    }
    self->setCompact(was);
    layout()->invalidate();
}

QSize DetailActionBar::minimumSizeHint() const {
    // The compact variant is the narrowest the bar gets.
    measure();
    // The compact width with the layout's minimum height.
    return {compactWidth_, layout()->minimumSize().height()};
}

void DetailActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    measure();
    // Compact when narrower than the full variant needs, e.g. full 620 and width 600; labels
    // change only when the variant does.
    const bool compact = width() < fullWidth_;
    if (compact != compact_)
        setCompact(compact);
}

void DetailActionBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Fonts and styles change label widths, so both cached widths are marked stale for the
        // next measure.
        fullWidth_ = -1;
        compactWidth_ = -1;
    }
    QWidget::changeEvent(event);
}

} // namespace paneprobe
