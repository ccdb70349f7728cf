#pragma once

#include "app/model/SidebarSection.h"

class QWidget;

namespace paneprobe {

class AppModel;

// The view of one sidebar section, made afresh each time the section is
// shown; it owns whatever models it needs.
QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent);

// The settings tabs: the content of the settings window and of the Settings
// section, on the same model.
QWidget* makeSettingsTabs(AppModel& model, QWidget* parent);

} // namespace paneprobe
