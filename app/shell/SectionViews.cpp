#include "app/shell/SectionViews.h"

#include "app/inspection/InspectorView.h"
#include "app/shell/AboutView.h"
#include "app/shell/SectionPlaceholder.h"
#include "app/shell/SettingsTabs.h"

namespace paneprobe {

QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent)
{
    switch (section) {
    case SidebarSection::inspect: return new InspectorView(model, parent);
    case SidebarSection::windows:
    case SidebarSection::processes: return new SectionPlaceholder(section, parent);
    case SidebarSection::settings: return makeSettingsTabs(model, parent);
    case SidebarSection::about: return new AboutView(parent);
    }
    return new SectionPlaceholder(section, parent);
}

QWidget* makeSettingsTabs(AppModel& model, QWidget* parent) { return new SettingsTabs(model, parent); }

} // namespace paneprobe
