#pragma once

#include <QIcon>

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// The icon of a process: the icon of the running application with that
// process id; else, when a path is given (an empty one too), the icon of the
// file at that path; else the "app.dashed" symbol (null only when that is
// missing). Icons of running applications are cached per process (id and
// start time) while it runs. Main thread only.
QIcon appIcon(std::int32_t pid, const std::optional<std::string>& path = std::nullopt);

} // namespace paneprobe
