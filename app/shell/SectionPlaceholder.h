#pragma once

#include "app/shell/SidebarSection.h"

#include <QWidget>

namespace paneprobe {

// Stands in for a section whose view this build does not have: the
// section's symbol and title, centred.
class SectionPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit SectionPlaceholder(SidebarSection section, QWidget* parent = nullptr);

    SidebarSection section() const { return section_; }

private:
    SidebarSection section_;
};

} // namespace paneprobe
