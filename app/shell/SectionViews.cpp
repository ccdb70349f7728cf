#include "app/shell/SectionViews.h"

#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/inspection/InspectorView.h"
#include "app/shell/AboutView.h"
#include "app/shell/SettingsTabs.h"

namespace paneprobe {

QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent)
{
    switch (section) {
    case SidebarSection::inspect: return new InspectorView(model, parent);
    case SidebarSection::windows: return new WindowBrowserView(model, parent);
    case SidebarSection::processes: return new ProcessBrowserView(model, parent);
    case SidebarSection::settings: return makeSettingsTabs(model, parent);
    case SidebarSection::about: return new AboutView(parent);
    }
    // Not a section: an empty view.
    return new QWidget(parent);
}

QWidget* makeSettingsTabs(AppModel& model, QWidget* parent) { return new SettingsTabs(model, parent); }

} // namespace paneprobe
