/*
 * Builds a settings widget that holds one tab widget with 16-pixel margins and fills it with five
 * pages in a fixed order: General, Inspection, Advanced, Permissions and About. The first three
 * pages get the model passed in; the last two take none.
 */
#include "app/shell/SettingsTabs.h"

#include "app/shell/AboutView.h"
#include "app/shell/AdvancedSettings.h"
#include "app/shell/GeneralSettings.h"
#include "app/shell/InspectionSettings.h"
#include "app/shell/PermissionsView.h"
#include "app/ui/Symbols.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace paneprobe {

// The tab widget is a child of this widget and each page is a child of the tab widget, so Qt's
// parent ownership deletes them all with it. Tab indexes follow the order of the addTab calls, so
// General is 0 and About is 4.
SettingsTabs::SettingsTabs(AppModel& model, QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(tabs_);
    tabs_->setDocumentMode(false);
    // The braced {} passes a default-constructed value as GeneralSettings' second argument.
    tabs_->addTab(new GeneralSettings(model, {}, tabs_), Symbols::icon(QStringLiteral("gearshape")),
                  QStringLiteral("General"));
    tabs_->addTab(new InspectionSettings(model, tabs_), Symbols::icon(QStringLiteral("scope")),
                  QStringLiteral("Inspection"));
    tabs_->addTab(new AdvancedSettings(model, tabs_), Symbols::icon(QStringLiteral("slider.horizontal.3")),
                  QStringLiteral("Advanced"));
    tabs_->addTab(new PermissionsView(tabs_), Symbols::icon(QStringLiteral("lock.shield")),
                  QStringLiteral("Permissions"));
    tabs_->addTab(new AboutView(tabs_), Symbols::icon(QStringLiteral("info.circle")),
                  QStringLiteral("About"));
}

} // namespace paneprobe
