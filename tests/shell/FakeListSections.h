#pragma once

#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/shell/SectionViews.h"
#include "tests/support/gui/BrowserSupport.h"

namespace paneprobe::test {

// The main window's All Windows and processes sections list `list`'s
// windows, all of one running process named "editor"; the other sections
// are the program's own. Undone by setSectionViewMaker(nullptr).
inline void showFakeListInSections(FakeWindowList& list) {
    setSectionViewMaker([&list](SidebarSection section, AppModel& model, QWidget* parent) -> QWidget* {
        if (section == SidebarSection::windows)
            return new WindowBrowserView(model, list.sources(), nullptr, parent);
        if (section == SidebarSection::processes) {
            ProcessBrowserModel::Sources sources;
            sources.windows = list.sources();
            sources.applications = [] { return std::vector<ProcessBrowserModel::Application>{}; };
            sources.processName = [](std::int32_t) { return std::string("editor"); };
            sources.isRunning = [](std::int32_t) { return true; };
            sources.ownPID = 1;
            return new ProcessBrowserView(model, std::move(sources), parent);
        }
        return nullptr;
    });
}

} // namespace paneprobe::test
