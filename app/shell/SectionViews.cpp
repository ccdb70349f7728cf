#include "app/shell/SectionViews.h"

#include "app/inspection/InspectorView.h"
#include "app/shell/SectionPlaceholder.h"

namespace paneprobe {

QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent)
{
    switch (section) {
    case SidebarSection::inspect: return new InspectorView(model, parent);
    case SidebarSection::windows:
    case SidebarSection::processes:
    case SidebarSection::about: return new SectionPlaceholder(section, parent);
    case SidebarSection::settings: return makeSettingsTabs(model, parent);
    }
    return new SectionPlaceholder(section, parent);
}

QWidget* makeSettingsTabs(AppModel&, QWidget* parent) { return new SectionPlaceholder(SidebarSection::settings, parent); }

} // namespace paneprobe
