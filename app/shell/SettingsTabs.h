#pragma once

#include <QWidget>

class QTabWidget;

namespace paneprobe {

class AppModel;

// The settings in five tabs: General, Inspection, Advanced, Permissions and
// About. Shown in the settings window and in the main window's Settings
// section; every copy edits the same model, so a change shows in all of them
// at once.
class SettingsTabs : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsTabs(AppModel& model, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

  private:
    QTabWidget* tabs_;
};

} // namespace paneprobe
