#pragma once

#include <QIcon>

#include <cstdint>
#include <optional>
#include <string>

namespace paneprobe {

// The icon of the running application with the pid, else the file icon of
// the path, else the generic application symbol. Main thread only.
QIcon ownerIcon(std::int32_t pid, const std::optional<std::string>& path);

} // namespace paneprobe
