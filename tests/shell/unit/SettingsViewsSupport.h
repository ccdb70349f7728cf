#pragma once

#include "app/model/AppModel.h"
#include "app/shell/TrayAvailability.h"
#include "core/SettingsStore.h"
#include "tests/support/CountingDefaults.h"
#include "tests/support/ScopedEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace paneprobe::test {

// A model over counted in-memory settings, with XDG_CONFIG_HOME (where the
// autostart entry lives) in a temporary folder.
class SettingsViewTest : public ::testing::Test {
  protected:
    // A tray host runs unless a test says otherwise.
    SettingsViewTest() {
        environment.set("XDG_CONFIG_HOME", config.path().toStdString());
        TrayAvailability::setProbe([] { return true; });
    }
    ~SettingsViewTest() override { TrayAvailability::setProbe({}); }

    // A model on these stored settings; the store's write count starts at 0.
    AppModel& makeModel(const AppSettings& stored = {}) {
        defaults = std::make_shared<CountingDefaults>();
        SettingsStore(defaults).save(stored);
        defaults->saves = 0;
        model = std::make_unique<AppModel>(SettingsStore(defaults));
        return *model;
    }

    AppSettings stored() const { return SettingsStore(defaults).load(); }

    QTemporaryDir config;
    ScopedEnvironment environment;
    std::shared_ptr<CountingDefaults> defaults;
    std::unique_ptr<AppModel> model;
};

// The one widget of a type under `root` whose text is `text`; a test
// failure when there is none or more than one.
template <class T> T* withText(const QWidget* root, const QString& text) {
    T* found = nullptr;
    for (T* widget : root->findChildren<T*>()) {
        if (widget->text() != text)
            continue;
        EXPECT_FALSE(found) << "two widgets read " << text.toStdString();
        found = widget;
    }
    EXPECT_TRUE(found) << "no widget reads " << text.toStdString();
    return found;
}

// The picker whose label reads `label`.
inline QComboBox* picker(const QWidget* root, const QString& label) {
    QLabel* text = withText<QLabel>(root, label);
    return text ? qobject_cast<QComboBox*>(text->buddy()) : nullptr;
}

// Chooses an entry from the open list, as a user does with the mouse.
inline void pick(QComboBox* box, const QString& entry) {
    ASSERT_TRUE(box);
    const int target = box->findText(entry);
    ASSERT_GE(target, 0) << entry.toStdString();
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex index = box->model()->index(target, 0);
    list->scrollTo(index);
    const QPoint point(list->viewport()->width() / 2, list->visualRect(index).center().y());
    ASSERT_EQ(list->indexAt(point), index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    ASSERT_EQ(box->currentText(), entry);
    ASSERT_FALSE(list->isVisible());
}

} // namespace paneprobe::test
