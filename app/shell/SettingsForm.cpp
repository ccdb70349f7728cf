/*
 * Builds grouped settings forms. A SettingsForm is a vertically scrolling column of FormSections,
 * each a group box over a form layout, optionally followed by a footer label outside the box.
 * SettingsBinding ties a control to one bool of the model's settings: the control is redrawn, with
 * its signals blocked, on every settingsAssigned, and a user click writes just that field through
 * updateSettings. finish goes after the last section, so the stretch keeps the sections at the
 * top.
 */
#include "app/shell/SettingsForm.h"

#include "app/ui/TextLabel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace paneprobe {

FormSection::FormSection(const QString& header, QWidget* parent) : QGroupBox(header, parent) {
    rows_ = new QFormLayout(this);
    rows_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows_->setVerticalSpacing(8);
}

void FormSection::addRow(QWidget* control, Qt::Alignment alignment) {
    rows_->addRow(control);
    // A zero alignment leaves the control filling the row; any other alignment goes on the row
    // just added, the last one, so the control keeps its own width.
    if (alignment)
        rows_->itemAt(rows_->rowCount() - 1, QFormLayout::SpanningRole)->setAlignment(alignment);
}

void FormSection::addRow(const QString& label, QWidget* control) {
    auto* text = new QLabel(label, this);
    text->setBuddy(control);
    rows_->addRow(text, control);
    // Labels lead, controls trail, as in a grouped form.
    rows_->itemAt(rows_->rowCount() - 1, QFormLayout::FieldRole)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QCheckBox* FormSection::addToggle(const QString& label, AppModel& model, bool AppSettings::*field) {
    QCheckBox* toggle = SettingsBinding::toggle(label, model, field, this);
    addRow(toggle);
    return toggle;
}

TextLabel* FormSection::addNote(const QString& text) {
    auto* note = new TextLabel(text, TextStyle::caption, TextTone::secondary, this);
    note->setWordWrap(true);
    rows_->addRow(note);
    return note;
}

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    sections_ = new QVBoxLayout(content);
    sections_->setContentsMargins(12, 12, 12, 12);
    sections_->setSpacing(4);
    setWidget(content);
    // The form sits on the window's own background.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

SettingsForm* SettingsForm::filling(QWidget* page) {
    auto* form = new SettingsForm(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    return form;
}

FormSection* SettingsForm::addSection(const QString& header, const QString& footer) {
    // Spacing goes only between entries: the count is zero before the first section, and a footer
    // also counts.
    if (sections_->count() > 0)
        sections_->addSpacing(10);
    auto* section = new FormSection(header, widget());
    sections_->addWidget(section);
    if (!footer.isEmpty()) {
        // The footer is a sibling in the column, not a row of the box, so it sits below the frame.
        section->footer_ = new TextLabel(footer, TextStyle::caption, TextTone::secondary, widget());
        section->footer_->setWordWrap(true);
        section->footer_->setContentsMargins(4, 0, 4, 0);
        sections_->addWidget(section->footer_);
    }
    return section;
}

void SettingsForm::finish() {
    sections_->addStretch(1);
}

namespace SettingsBinding {

void show(QAbstractButton* toggle, AppModel& model, bool AppSettings::*field) {
    auto showValue = [toggle, &model, field] {
        // The blocker stops toggled from reaching the caller's own connections while the model's
        // value is shown, so showing it never acts as a user change.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(model.settings().*field);
    };
    showValue();
    QObject::connect(&model, &AppModel::settingsAssigned, toggle, showValue);
}

QCheckBox* toggle(const QString& label, AppModel& model, bool AppSettings::*field, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    show(box, model, field);
    // Only clicked, a user action, writes back, changing this one field inside updateSettings; the
    // model is held by reference and must outlive the box.
    QObject::connect(box, &QCheckBox::clicked, box, [&model, field](bool on) {
        model.updateSettings([field, on](AppSettings& settings) { settings.*field = on; });
    });
    return box;
}

} // namespace SettingsBinding

} // namespace paneprobe
