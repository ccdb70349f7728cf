#pragma once

#include "app/model/SidebarSection.h"

#include <functional>

class QWidget;

namespace paneprobe {

class AppModel;

// The view of one sidebar section, made afresh each time the section is
// shown; it owns whatever models it needs.
QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent);

// Makes the section views while set, for the sections it returns a view for
// (tests show views over their own window lists); none: the standard ones.
using SectionViewMaker = std::function<QWidget*(SidebarSection, AppModel&, QWidget*)>;
void setSectionViewMaker(SectionViewMaker maker);

// The settings tabs: the content of the settings window and of the Settings
// section, on the same model.
QWidget* makeSettingsTabs(AppModel& model, QWidget* parent);

} // namespace paneprobe
