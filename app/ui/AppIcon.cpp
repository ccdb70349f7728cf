#include "app/ui/AppIcon.h"

#include "app/ui/Symbols.h"
#include "platform/applications/RunningApplication.h"
#include "platform/desktop/FileIcons.h"
#include "platform/process/ProcFs.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

#include <utility>

namespace paneprobe {

namespace {

// A pid with its start time, so that a reused pid is not given the icon of
// the process that had it before.
using ProcessKey = std::pair<std::int32_t, quint64>;

std::optional<QIcon> runningApplicationIcon(std::int32_t pid) {
    static QHash<ProcessKey, QIcon> cache;
    const auto start = ProcFs::startMicros(pid);
    if (!start)
        return std::nullopt;
    const ProcessKey key{pid, *start};
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    auto application = RunningApplications::withProcessIdentifier(pid);
    if (!application)
        return std::nullopt;
    QIcon icon = application->icon();
    if (icon.isNull())
        return std::nullopt;
    // Processes that have exited leave the cache before it grows.
    if (cache.size() >= 64) {
        cache.removeIf(
            [](const auto& entry) { return ProcFs::startMicros(entry.key().first) != entry.key().second; });
    }
    cache.insert(key, icon);
    return icon;
}

} // namespace

QIcon appIcon(std::int32_t pid, const std::optional<std::string>& path) {
    if (pid > 0) {
        if (auto icon = runningApplicationIcon(pid))
            return *icon;
    }
    if (path) {
        QIcon icon = FileIcons::forFile(*path);
        if (icon.isNull() && qApp)
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        if (!icon.isNull())
            return icon;
    }
    return Symbols::icon(QStringLiteral("app.dashed"));
}

} // namespace paneprobe
