/*
 * Builds the Advanced settings tab as a form whose pickers and toggles are bound to AppSettings
 * fields through SettingsBinding, and adds a button that resets every setting. The reset runs in
 * three steps. askToReset marks the question as shown and passes resetConfirmation to the
 * replaceable confirm prompt. When the user agrees, the prompt's callback calls reset, which turns
 * the login item off if the settings say it is on, and only then has the model restore the
 * defaults.
 */
#include "app/shell/AdvancedSettings.h"

#include "app/model/AppModel.h"
#include "app/services/LoginItemService.h"
#include "app/shell/SettingsForm.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace paneprobe {

const Confirmation AdvancedSettings::resetConfirmation{
    QStringLiteral("Reset all Paneprobe settings?"),
    QStringLiteral("Every setting returns to its default. Launch at login is turned off."),
    QStringLiteral("Reset"),
    true,
};

AdvancedSettings::AdvancedSettings(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    SettingsForm* form = SettingsForm::filling(this);
    using SettingsBinding::Entry;

    FormSection* windowList = form->addSection(QStringLiteral("Window list"));
    std::vector<Entry<double>> intervals;
    // Each label is the interval rounded to whole seconds by llround, so 30.0 reads "30 s" and 2.5
    // would read "3 s"; the picker stores the exact double.
    for (double interval : AppSettings::allowedRefreshIntervals)
        intervals.push_back(
            {QString::asprintf("%lld s", static_cast<long long>(std::llround(interval))), interval});
    windowList->addRow(
        QStringLiteral("Automatic refresh interval"),
        SettingsBinding::picker(model_, &AppSettings::autoRefreshInterval, intervals, windowList));
    windowList->addNote(QStringLiteral(
        "Automatic refresh runs only while the All Windows view is open and turned on there."));

    FormSection* details = form->addSection(QStringLiteral("Details"));
    details->addToggle(QStringLiteral("Show advanced diagnostic properties"), model_,
                       &AppSettings::showAdvancedProperties);

    FormSection* reports = form->addSection(
        QStringLiteral("Reports"),
        QStringLiteral(
            "Redaction replaces window titles, your user name and your home folder path. Reports are "
            "written only where you save them; Paneprobe stores no diagnostic data."));
    std::vector<Entry<ReportFormat>> formats;
    // Choices follow the order of allReportFormats, each labelled by converting its label to Qt
    // text.
    for (ReportFormat format : allReportFormats)
        formats.push_back({qtText(label(format)), format});
    reports->addRow(QStringLiteral("Default export format"),
                    SettingsBinding::picker(model_, &AppSettings::defaultExportFormat, formats, reports));
    reports->addToggle(QStringLiteral("Redact personal information in copies and exports"), model_,
                       &AppSettings::redactSensitiveData);

    FormSection* resetSection = form->addSection();
    auto* resetAll = new QPushButton(QStringLiteral("Reset All Settings\u2026"), resetSection);
    // Destructive: its title in red.
    QPalette destructive = resetAll->palette();
    destructive.setColor(QPalette::ButtonText, TextLabel::color(TextTone::critical, destructive));
    resetAll->setPalette(destructive);
    // The connection has this tab as its context, so it ends when the tab is destroyed.
    connect(resetAll, &QPushButton::clicked, this, &AdvancedSettings::askToReset);
    resetSection->addRow(resetAll, Qt::AlignLeft);
    form->finish();
}

void AdvancedSettings::askToReset() {
    // Set before confirm so confirmReset() is already true while the prompt is up, and still
    // correct when a prompt answers synchronously and the callback clears it again.
    confirmReset_ = true;
    confirm(this, resetConfirmation, this, [this](bool confirmed) {
        confirmReset_ = false;
        if (confirmed)
            reset();
    });
}

void AdvancedSettings::reset() {
    // Its outcome is not shown: the settings go back to their defaults either way.
    if (model_.settings().launchAtLogin)
        LoginItemService::set(false);
    model_.resetSettings();
}

} // namespace paneprobe
