/*
 * Makes the view for a sidebar section. An installed maker is tried first, and any section it
 * returns null for falls back to the standard view of that section. The maker lives in one
 * function-local static, so setting it affects every later call until it is replaced.
 */
#include "app/shell/SectionViews.h"

#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/inspection/InspectorView.h"
#include "app/shell/AboutView.h"
#include "app/shell/SettingsTabs.h"

namespace paneprobe {

namespace {

SectionViewMaker& maker() {
    static SectionViewMaker installed;
    return installed;
}

} // namespace

void setSectionViewMaker(SectionViewMaker made) {
    maker() = std::move(made);
}

QWidget* makeSectionView(SidebarSection section, AppModel& model, QWidget* parent) {
    if (maker()) {
        // A null result means the maker passes on this section, not that the section has no view.
        if (QWidget* view = maker()(section, model, parent))
            return view;
    }
    switch (section) {
    case SidebarSection::inspect:
        return new InspectorView(model, parent);
    case SidebarSection::windows:
        return new WindowBrowserView(model, parent);
    case SidebarSection::processes:
        return new ProcessBrowserView(model, parent);
    case SidebarSection::settings:
        return makeSettingsTabs(model, parent);
    case SidebarSection::about:
        return new AboutView(parent);
    }
    // Not a section: an empty view.
    return new QWidget(parent);
}

QWidget* makeSettingsTabs(AppModel& model, QWidget* parent) {
    return new SettingsTabs(model, parent);
}

} // namespace paneprobe
