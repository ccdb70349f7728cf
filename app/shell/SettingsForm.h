#pragma once

#include "app/model/AppModel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QScrollArea>
#include <QSignalBlocker>

#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace paneprobe {

class TextLabel;

// One section of a settings form: an optional header above its framed rows.
class FormSection : public QGroupBox {
    Q_OBJECT

  public:
    explicit FormSection(const QString& header, QWidget* parent = nullptr);

    // A control spanning the row; with an alignment it keeps its own width.
    void addRow(QWidget* control, Qt::Alignment alignment = {});
    // A label on the left of its control.
    void addRow(const QString& label, QWidget* control);
    // A toggle of one flag of the settings (SettingsBinding::toggle).
    QCheckBox* addToggle(const QString& label, AppModel& model, bool AppSettings::*field);
    // A text in the caption font and secondary tone, wrapped.
    TextLabel* addNote(const QString& text);

    // The text below the section; null for a section without one.
    TextLabel* footer() const { return footer_; }

  private:
    friend class SettingsForm;

    QFormLayout* rows_;
    TextLabel* footer_ = nullptr;
};

// A form in the grouped style: sections one below the other, each followed
// by its footer, scrolling vertically when the window is short.
class SettingsForm : public QScrollArea {
    Q_OBJECT

  public:
    explicit SettingsForm(QWidget* parent = nullptr);
    // A form that fills the page, as the whole content of a tab.
    static SettingsForm* filling(QWidget* page);

    FormSection* addSection(const QString& header = {}, const QString& footer = {});
    // Ends the form: what follows is empty space.
    void finish();

  private:
    QVBoxLayout* sections_;
};

// Controls bound to one field of the model's settings. Each shows the field
// as it is after every assignment of the settings, in any copy of the
// settings views, and a change by the user writes that field alone through
// the model's change rule.
namespace SettingsBinding {

// Shows the flag without writing it (the caller decides what a click does).
void show(QAbstractButton* toggle, AppModel& model, bool AppSettings::*field);
// A toggle labelled `label` that reads and writes the flag.
QCheckBox* toggle(const QString& label, AppModel& model, bool AppSettings::*field, QWidget* parent = nullptr);

template <class T> struct Entry {
    QString text;
    T value;
    QIcon icon = {};
};

// A picker with one entry per value; a value that none matches selects none.
template <class T>
QComboBox* picker(AppModel& model, T AppSettings::*field, const std::vector<Entry<T>>& entries,
                  QWidget* parent = nullptr) {
    auto* box = new QComboBox(parent);
    auto values = std::make_shared<std::vector<T>>();
    for (const Entry<T>& entry : entries) {
        box->addItem(entry.icon, entry.text);
        values->push_back(entry.value);
    }
    auto showValue = [box, &model, field, values] {
        int index = -1;
        for (std::size_t i = 0; i < values->size(); ++i) {
            if ((*values)[i] == model.settings().*field)
                index = static_cast<int>(i);
        }
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    };
    showValue();
    QObject::connect(&model, &AppModel::settingsAssigned, box, showValue);
    QObject::connect(box, &QComboBox::activated, box, [&model, field, values](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= values->size())
            return;
        const T value = (*values)[static_cast<std::size_t>(index)];
        model.updateSettings([field, &value](AppSettings& settings) { settings.*field = value; });
    });
    return box;
}

} // namespace SettingsBinding

} // namespace paneprobe
