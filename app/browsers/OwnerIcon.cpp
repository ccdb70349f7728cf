/*
 * Picks an owner's icon by falling back in turn: the running application's icon if it is not null,
 * then the file icon of the path, then a generic symbol.
 */
#include "app/browsers/OwnerIcon.h"

#include "app/shell/Symbols.h"
#include "platform/RunningApplication.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace paneprobe {

QIcon ownerIcon(std::int32_t pid, const std::optional<std::string>& path)
{
    if (const auto app = RunningApplications::withProcessIdentifier(pid)) {
        QIcon icon = app->icon();
        if (!icon.isNull())
            return icon;
    }
    if (path)
        return QFileIconProvider().icon(QFileInfo(QString::fromStdString(*path)));
    return Symbols::icon(QStringLiteral("app.dashed"));
}

} // namespace paneprobe
