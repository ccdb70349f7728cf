/*
 * Builds the General settings tab as a SettingsForm with presentation, startup, updates and
 * restore sections, whose toggles write straight to the AppModel. showValues redraws what depends
 * on the settings and on whether a tray host is running. It runs on each settingsAssigned
 * broadcast, on each tray-host change and when the tab is shown. The login item is reached only
 * through the LoginItems functions: readLoginState re-reads it and changeLoginItem sets it, and
 * both end in updateLoginStatus, which fills the status line and the approval button.
 */
#include "app/shell/GeneralSettings.h"

#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/shell/Links.h"
#include "app/shell/SettingsForm.h"
#include "app/shell/TrayAvailability.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"
#include "core/LifecyclePolicy.h"
#include "platform/desktop/Autostart.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace paneprobe {

namespace {

// Fills the quit shortcut's key text into the presentation footer's wording.
QString presentationFooter() {
    return Wording::text(Wording::table().presentationFooter, {Wording::keyText(Wording::quitShortcut())});
}
QString quietStartFooter() {
    return Wording::text(Wording::table().quietStartFooter);
}
QString windowStartFooter() {
    return Wording::text(Wording::table().windowStartFooter);
}
// Shown by showValues only while no tray host is available.
const QString noTrayNotice =
    QStringLiteral("No system tray is running: the tray icon cannot be shown, so the taskbar entry stays.");
const QString noTrayStartFooter =
    QStringLiteral("No system tray is running, so at login Paneprobe opens its window.");

} // namespace

// Opens the directory that holds the autostart entry, not the entry file itself, with the
// desktop's default handler for local folders.
void LoginItems::openAutostartFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Autostart::entryPath()).absolutePath()));
}

GeneralSettings::GeneralSettings(AppModel& model, LoginItems loginItems, QWidget* parent)
    : QWidget(parent), model_(model), loginItems_(std::move(loginItems)), loginState_(loginItems_.state()) {
    SettingsForm* form = SettingsForm::filling(this);

    FormSection* presentation = form->addSection(QStringLiteral("Presentation"), presentationFooter());
    presentation->addToggle(Wording::text(Wording::table().showTrayIcon), model_,
                            &AppSettings::showMenuBarIcon);
    noTrayNotice_ = new TextLabel(noTrayNotice, TextStyle::caption, TextTone::secondary, presentation);
    noTrayNotice_->setWordWrap(true);
    presentation->addRow(noTrayNotice_);
    // Kept so showValues can enable it only when it can have an effect.
    hideDockIcon_ = presentation->addToggle(Wording::text(Wording::table().hideTaskbarEntry), model_,
                                            &AppSettings::hideDockIconInMenuBarMode);
    hideDockIcon_->setToolTip(Wording::text(Wording::table().hideTaskbarEntryHelp));
    presentation->addToggle(QStringLiteral("Keep running after closing the main window"), model_,
                            &AppSettings::keepRunningAfterLastWindowClosed);
    // Holds one label per LifecyclePolicy note; showValues rebuilds its contents and hides it when
    // there are none.
    auto* notes = new QWidget(presentation);
    notes_ = new QVBoxLayout(notes);
    notes_->setContentsMargins(0, 0, 0, 0);
    presentation->addRow(notes);

    FormSection* startup = form->addSection(QStringLiteral("Startup"), windowStartFooter());
    // Kept so showValues can swap the footer text for the current presentation and tray state.
    startupFooter_ = startup->footer();
    auto* launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"), startup);
    SettingsBinding::show(launchAtLogin, model_, &AppSettings::launchAtLogin);
    // Uses clicked, not toggled: clicked fires only on user interaction, so redrawing the checkbox
    // from the model never asks the system again.
    connect(launchAtLogin, &QCheckBox::clicked, this, &GeneralSettings::changeLoginItem);
    startup->addRow(launchAtLogin);
    loginStatus_ = new TextLabel(QString(), TextStyle::body, TextTone::secondary, startup);
    loginStatus_->setWordWrap(true);
    startup->addRow(loginStatus_);
    // Visible only while the login item needs approval, as updateLoginStatus decides.
    openLoginItems_ = new QPushButton(Wording::text(Wording::table().openLoginItems), startup);
    connect(openLoginItems_, &QPushButton::clicked, this, [this] { loginItems_.openSettings(); });
    startup->addRow(openLoginItems_, Qt::AlignLeft);

    FormSection* updates = form->addSection(QStringLiteral("Updates"));
    auto* updatesRow = new QWidget(updates);
    auto* updatesLayout = new QHBoxLayout(updatesRow);
    updatesLayout->setContentsMargins(0, 0, 0, 0);
    auto* updatesText = new TextLabel(
        QStringLiteral(
            "Paneprobe does not check for updates automatically and makes no network connections."),
        TextStyle::callout, TextTone::secondary, updatesRow);
    updatesText->setWordWrap(true);
    updatesLayout->addWidget(updatesText, 1);
    auto* checkForUpdates = new QPushButton(QStringLiteral("Check for Updates\u2026"), updatesRow);
    connect(checkForUpdates, &QPushButton::clicked, this, [] { Links::open(Links::updates()); });
    updatesLayout->addWidget(checkForUpdates);
    updates->addRow(updatesRow);

    FormSection* restore = form->addSection();
    auto* restoreDefaults = new QPushButton(QStringLiteral("Restore Defaults"), restore);
    // Every setting back to its default at once; the login item stays as it is.
    connect(restoreDefaults, &QPushButton::clicked, this, [this] { model_.resetSettings(); });
    restore->addRow(restoreDefaults, Qt::AlignLeft);
    form->finish();

    // Fills every control once before the model and tray signals are connected.
    showValues();
    updateLoginStatus();
    connect(&model_, &AppModel::settingsAssigned, this, &GeneralSettings::showValues);
    // Another copy of this tab may just have changed the login item: the
    // status follows the system in every copy, not only in the one clicked.
    connect(&model_, &AppModel::settingsAssigned, this, &GeneralSettings::readLoginState);
    connect(&TrayHosts::shared(), &TrayHosts::changed, this, &GeneralSettings::showValues);
}

// Turns each state kind into a sentence. Unavailable shows the service's own reason, and a value
// outside the enum gives an empty string.
QString GeneralSettings::statusText(const LoginItemService::State& state) {
    switch (state.kind) {
    case LoginItemService::State::Kind::enabled:
        return QStringLiteral("Paneprobe opens when you log in.");
    case LoginItemService::State::Kind::disabled:
        return QStringLiteral("Paneprobe does not open at login.");
    case LoginItemService::State::Kind::requiresApproval:
        return Wording::text(Wording::table().loginItemApproval);
    case LoginItemService::State::Kind::unavailable:
        return qtText(state.reason);
    }
    return {};
}

// The state is re-read whether or not set succeeded. A pending approval counts as registered. For
// example, if set(true) fails and the system still reports disabled, the error shows in critical
// tone and launchAtLogin goes back to false.
void GeneralSettings::changeLoginItem(bool enabled) {
    loginError_ = loginItems_.set(enabled);
    loginState_ = loginItems_.state();
    const bool registered = loginState_.kind == LoginItemService::State::Kind::enabled ||
                            loginState_.kind == LoginItemService::State::Kind::requiresApproval;
    updateLoginStatus();
    // Shows what the system did, not what was asked.
    model_.updateSettings([registered](AppSettings& settings) { settings.launchAtLogin = registered; });
}

// The login item can change outside Paneprobe while the tab is hidden, so showing it reads the
// system again.
void GeneralSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readLoginState();
    showValues();
}

void GeneralSettings::readLoginState() {
    loginState_ = loginItems_.state();
    updateLoginStatus();
}

void GeneralSettings::showValues() {
    const AppSettings& settings = model_.settings();
    // Without a tray host the taskbar entry is all that reaches Paneprobe.
    const bool trayAvailable = TrayAvailability::isAvailable();
    noTrayNotice_->setVisible(!trayAvailable);
    // Hiding the taskbar entry only makes sense when the tray icon is both wanted and able to
    // appear.
    hideDockIcon_->setEnabled(settings.showMenuBarIcon && trayAvailable);
    // The launch decides by the same policy (AppController).
    const LifecyclePolicy policy(settings, trayAvailable);
    // Three footers are possible. The plain window text is used when the tray icon is off. The
    // no-tray text is used when the policy would open the window at launch anyway. Otherwise the
    // quiet-start text is used.
    if (!settings.showMenuBarIcon)
        startupFooter_->setText(windowStartFooter());
    else
        startupFooter_->setText(policy.opensWindowAtLaunch(true) ? noTrayStartFooter : quietStartFooter());

    // Broadcasts that leave the notes unchanged skip rebuilding the labels.
    if (policy.notes == shownNotes_)
        return;
    shownNotes_ = policy.notes;
    // takeAt(0) returns null once the layout is empty. Each item's widget is deleted along with
    // the item, so old labels do not stay as children.
    while (QLayoutItem* item = notes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& note : shownNotes_) {
        auto* label =
            new TextLabel(qtText(note), TextStyle::caption, TextTone::secondary, notes_->parentWidget());
        label->setWordWrap(true);
        notes_->addWidget(label);
    }
    notes_->parentWidget()->setVisible(!shownNotes_.empty());
}

// A stored error wins over the state text. It stays until the next changeLoginItem call replaces
// it, since readLoginState leaves it as it is.
void GeneralSettings::updateLoginStatus() {
    if (loginError_) {
        loginStatus_->setText(qtText(*loginError_));
        loginStatus_->setTone(TextTone::critical);
    } else {
        loginStatus_->setText(statusText(loginState_));
        loginStatus_->setTone(TextTone::secondary);
    }
    openLoginItems_->setVisible(loginState_.kind == LoginItemService::State::Kind::requiresApproval);
}

} // namespace paneprobe
