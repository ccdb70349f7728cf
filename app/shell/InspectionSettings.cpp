/*
 * Builds the Inspection settings tab, whose pickers, toggles and thickness slider write to the
 * AppModel. It also holds a shortcut recorder. Clicking the record button installs an
 * application-wide event filter that takes key presses aimed at this window. It turns them into a
 * HotKeySpec, refuses standard editing keys, stores the shortcut and stops. showValues redraws the
 * controls on each settingsAssigned broadcast. The conflict notice is re-read later through a
 * queued connection, after the shortcut has been registered.
 */
#include "app/shell/InspectionSettings.h"

#include "app/services/Wording.h"

#include "app/model/AppModel.h"
#include "app/services/HotKeyCenter.h"
#include "app/shell/SettingsForm.h"
#include "app/ui/Brand.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"
#include "platform/x11/KeyEvent.h"
#include "platform/x11/XKeyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace paneprobe {

namespace {

// The side of a colour dot in logical pixels.
constexpr int dotSize = 10;

// Paints on a 20×20 pixmap with device pixel ratio 2, so the circle fills a sharp 10×10 logical
// square.
QIcon colorDot(HighlightColor color) {
    QPixmap dot(dotSize * 2, dotSize * 2);
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::highlight(color));
    painter.drawEllipse(QRectF(0, 0, dotSize, dotSize));
    return QIcon(dot);
}

// The thickness as the slider and its label show it: a whole number of points.
int wholeThickness(double thickness) {
    // Clamps to the slider's range, then rounds: 2.6 gives 3, 12 gives 8, 0.2 gives 1, and NaN or
    // infinity gives 3.
    return std::isfinite(thickness) ? static_cast<int>(std::lround(std::clamp(thickness, 1.0, 8.0))) : 3;
}

} // namespace

// Computed once during static initialisation from the wording table; it is also the text of
// conflict_.
const QString InspectionSettings::conflictText = Wording::text(Wording::table().shortcutConflict);

InspectionSettings::InspectionSettings(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    SettingsForm* form = SettingsForm::filling(this);
    using SettingsBinding::Entry;

    FormSection* inspection = form->addSection(QStringLiteral("Inspection"));
    std::vector<Entry<InspectionMode>> modes;
    for (InspectionMode mode : allInspectionModes)
        modes.push_back({qtText(label(mode)), mode});
    inspection->addRow(
        QStringLiteral("Default mode"),
        SettingsBinding::picker(model_, &AppSettings::defaultInspectionMode, modes, inspection));
    std::vector<Entry<int>> delays;
    for (int delay : AppSettings::allowedDelays)
        delays.push_back({QString::asprintf("%lld seconds", static_cast<long long>(delay)), delay});
    inspection->addRow(QStringLiteral("Timed capture delay"),
                       SettingsBinding::picker(model_, &AppSettings::timedDelaySeconds, delays, inspection));
    std::vector<Entry<RankingPreference>> preferences;
    for (RankingPreference preference : allRankingPreferences)
        preferences.push_back({qtText(label(preference)), preference});
    QComboBox* suggest =
        SettingsBinding::picker(model_, &AppSettings::rankingPreference, preferences, inspection);
    suggest->setToolTip(QStringLiteral(
        "How Paneprobe picks the suggested window. Every window under the pointer is always listed."));
    inspection->addRow(QStringLiteral("Suggest"), suggest);
    inspection->addToggle(QStringLiteral("Show floating information while inspecting"), model_,
                          &AppSettings::showFloatingInfo);

    FormSection* highlight = form->addSection(QStringLiteral("Highlight"));
    std::vector<Entry<HighlightColor>> colors;
    for (HighlightColor color : allHighlightColors)
        colors.push_back({qtText(label(color)), color, colorDot(color)});
    colors_ = SettingsBinding::picker(model_, &AppSettings::highlightColor, colors, highlight);
    colors_->setIconSize(QSize(dotSize, dotSize));
    highlight->addRow(QStringLiteral("Colour"), colors_);
    auto* thicknessRow = new QWidget(highlight);
    auto* thicknessLayout = new QHBoxLayout(thicknessRow);
    thicknessLayout->setContentsMargins(0, 0, 0, 0);
    thicknessLayout->addWidget(new QLabel(QStringLiteral("Border thickness"), thicknessRow));
    thickness_ = new QSlider(Qt::Horizontal, thicknessRow);
    // The same bounds as wholeThickness, so any stored value maps to a slider position.
    thickness_->setRange(1, 8);
    thickness_->setSingleStep(1);
    thickness_->setPageStep(1);
    thickness_->setTickPosition(QSlider::TicksBelow);
    thickness_->setTickInterval(1);
    thickness_->setAccessibleName(QStringLiteral("Border thickness"));
    thicknessLayout->addWidget(thickness_, 1);
    thicknessValue_ = new TextLabel(QString(), TextStyle::body, TextTone::primary, thicknessRow);
    thicknessValue_->setFixedWidth(36);
    thicknessValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    thicknessLayout->addWidget(thicknessValue_);
    // Each step of the slider writes the setting. showValues blocks these signals while it moves
    // the slider, so the model's echo is not written back.
    connect(thickness_, &QSlider::valueChanged, this, [this](int value) {
        model_.updateSettings([value](AppSettings& settings) { settings.highlightThickness = value; });
    });
    highlight->addRow(thicknessRow);

    FormSection* include = form->addSection(
        QStringLiteral("Include while inspecting"),
        QStringLiteral("Excluded windows are still counted and can be shown in the results."));
    include->addToggle(Wording::text(Wording::table().systemWindowsToggle), model_,
                       &AppSettings::includeSystemWindows);
    include->addToggle(QStringLiteral("Transparent windows"), model_,
                       &AppSettings::includeTransparentWindows);
    include->addToggle(QStringLiteral("Desktop elements (wallpaper, desktop icons)"), model_,
                       &AppSettings::includeDesktopElements);

    FormSection* keyboard =
        form->addSection(QStringLiteral("Keyboard"), Wording::text(Wording::table().shortcutHelp));
    keyboard->addToggle(QStringLiteral("Global inspection shortcut"), model_,
                        &AppSettings::globalShortcutEnabled);
    auto* shortcutRow = new QWidget(keyboard);
    auto* shortcutLayout = new QHBoxLayout(shortcutRow);
    shortcutLayout->setContentsMargins(0, 0, 0, 0);
    shortcutLayout->addWidget(new QLabel(QStringLiteral("Shortcut"), shortcutRow));
    shortcutLayout->addStretch(1);
    record_ = new QPushButton(shortcutRow);
    record_->setMinimumWidth(110);
    connect(record_, &QPushButton::clicked, this, &InspectionSettings::toggleRecording);
    shortcutLayout->addWidget(record_);
    reset_ = new QPushButton(QStringLiteral("Reset"), shortcutRow);
    connect(reset_, &QPushButton::clicked, this, [this] {
        model_.updateSettings(
            [](AppSettings& settings) { settings.globalShortcut = HotKeySpec::standard(); });
    });
    shortcutLayout->addWidget(reset_);
    keyboard->addRow(shortcutRow);
    refusal_ = new TextLabel(QString(), TextStyle::caption, TextTone::secondary, keyboard);
    refusal_->setObjectName(QStringLiteral("refusal"));
    refusal_->setWordWrap(true);
    refusal_->hide();
    keyboard->addRow(refusal_);
    conflict_ = new TextLabel(conflictText, TextStyle::caption, TextTone::critical, keyboard);
    conflict_->setWordWrap(true);
    keyboard->addRow(conflict_);
    form->finish();

    showValues();
    connect(&model_, &AppModel::settingsAssigned, this, &InspectionSettings::showValues);
    // The controller registers the shortcut while the change is broadcast,
    // after this view has heard of it: the outcome is read a moment later.
    connect(&model_, &AppModel::settingsAssigned, this, &InspectionSettings::updateConflict,
            Qt::QueuedConnection);
}

// Removes the application-wide filter if it is still installed, so qApp does not keep filtering
// through a destroyed object.
InspectionSettings::~InspectionSettings() {
    stopRecording();
}

QLabel* InspectionSettings::thicknessLabel() const {
    return thicknessValue_;
}

void InspectionSettings::toggleRecording() {
    if (recording_)
        stopRecording();
    else
        startRecording();
}

// The filter on qApp sees events for every object; monitoring_ records that it is installed, so it
// is removed only once.
void InspectionSettings::startRecording() {
    recording_ = true;
    refusal_->hide();
    qApp->installEventFilter(this);
    monitoring_ = true;
    showValues();
}

// The filter is removed even when no recording is under way. The early return skips the refresh
// when nothing changed.
void InspectionSettings::stopRecording() {
    if (monitoring_)
        qApp->removeEventFilter(this);
    monitoring_ = false;
    if (!recording_)
        return;
    recording_ = false;
    refusal_->hide();
    showValues();
}

// Only keys sent to a widget in this tab's own window, while that window is active, belong to the
// recorder. Other windows keep their keys.
bool InspectionSettings::isOwnKey(QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == window() && window()->isActiveWindow();
}

bool InspectionSettings::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Leaving the window ends recording, so a recording cannot stay open in the background.
    case QEvent::WindowDeactivate:
        if (watched == window())
            stopRecording();
        break;
    case QEvent::ShortcutOverride:
        if (!isOwnKey(watched))
            break;
        // Taken by the recorder: no menu item or shortcut sees the keys.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (!isOwnKey(watched))
            break;
        event->accept();
        // The key is consumed whether or not it becomes the shortcut.
        recordKey(static_cast<const QKeyEvent&>(*event));
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Only a spec whose modifiers are exactly commandMask is checked. It is refused when its Qt
// combination equals Ctrl plus C, V, X, Z, A, Q or W, so a spec with any other modifier set
// passes.
bool InspectionSettings::isEditingKey(const HotKeySpec& spec) {
    if (spec.modifiers != HotKeySpec::commandMask)
        return false;
    const auto combination = XKeyboard::qtKeyCombination(spec.keyCode, spec.modifiers);
    // A key code with no Qt mapping cannot be matched, so it is not refused.
    if (!combination)
        return false;
    for (Qt::Key key : {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_A, Qt::Key_Q, Qt::Key_W}) {
        if (*combination == QKeyCombination(Qt::ControlModifier, key).toCombined())
            return true;
    }
    return false;
}

QString InspectionSettings::refusalText(const HotKeySpec& spec) {
    return QStringLiteral("%1 is a standard key that every application uses. Choose another one.")
        .arg(Wording::keyText(spec));
}

void InspectionSettings::recordKey(const QKeyEvent& event) {
    const auto key = KeyEvent::from(event);
    // Escape ends recording without a change.
    if (key && key->keyCode == XKeyboard::VirtualKey::escape) {
        stopRecording();
        return;
    }
    // Keys without Ctrl, Alt or Super, and the modifier keys alone, give no
    // shortcut: recording goes on.
    const auto spec = key ? HotKeyCenter::spec(*key) : std::nullopt;
    if (!spec)
        return;
    // A key every application needs stays theirs; recording goes on.
    if (isEditingKey(*spec)) {
        refusal_->setText(refusalText(*spec));
        refusal_->show();
        return;
    }
    // stopRecording after the write runs showValues again, so the button ends up showing the new
    // shortcut instead of the prompt.
    model_.updateSettings([&spec](AppSettings& settings) { settings.globalShortcut = *spec; });
    stopRecording();
}

// The registration outcome may have changed while the tab was hidden.
void InspectionSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateConflict();
}

// Recording stops before the tab disappears, so keys are not taken while it cannot be seen.
void InspectionSettings::hideEvent(QHideEvent* event) {
    stopRecording();
    QWidget::hideEvent(event);
}

void InspectionSettings::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The accent colour's dot follows the desktop's highlight colour.
    if (event->type() == QEvent::PaletteChange)
        updateColorDots();
}

void InspectionSettings::updateColorDots() {
    // Bounded by both counts, so a combo and list of unequal length never index past either.
    for (int i = 0; i < colors_->count() && i < static_cast<int>(allHighlightColors.size()); ++i)
        colors_->setItemIcon(i, colorDot(allHighlightColors[static_cast<std::size_t>(i)]));
}

void InspectionSettings::showValues() {
    const AppSettings& settings = model_.settings();
    {
        // Blocks valueChanged, so showing the model's value does not write it back through
        // updateSettings.
        const QSignalBlocker quiet(thickness_);
        thickness_->setValue(wholeThickness(settings.highlightThickness));
    }
    // The label shows the same rounded value as the slider.
    thicknessValue_->setText(Wording::text(
        Wording::table().thicknessValue,
        {QString::number(static_cast<long long>(wholeThickness(settings.highlightThickness)))}));

    // Turning the shortcut off ends a recording that could no longer be clicked away.
    if (!settings.globalShortcutEnabled && recording_)
        stopRecording();
    record_->setText(recording_ ? QStringLiteral("Press keys\u2026")
                                : Wording::keyText(settings.globalShortcut));
    // With the shortcut off, neither recording nor resetting is offered.
    record_->setEnabled(settings.globalShortcutEnabled);
    reset_->setEnabled(settings.globalShortcutEnabled);
    updateConflict();
}

void InspectionSettings::updateConflict() {
    // Shown only while the shortcut is on and HotKeyCenter reports a non-zero error from its last
    // registration.
    conflict_->setVisible(model_.settings().globalShortcutEnabled && HotKeyCenter::shared().lastError() != 0);
}

} // namespace paneprobe
