#pragma once

#include "platform/desktop/Bundle.h"

#include <QIcon>

#include <optional>
#include <string>

namespace paneprobe {

// Icons of files as the desktop shows them. Main thread only.
namespace FileIcons {

// The image file a bundle's CFBundleIconFile names in Contents/Resources,
// with or without its extension.
std::optional<std::string> bundleIconFile(const Bundle& bundle);

// The icon of a desktop entry's Icon key: a file, else a theme icon name.
QIcon desktopEntryIcon(const std::string& icon);

// The icon of the file at a path: a bundle's own icon, a desktop entry's,
// the icon of the desktop entry that runs an executable, else the icon of
// the file's type. Null when nothing fits (no icon theme).
QIcon forFile(const std::string& path);

} // namespace FileIcons

} // namespace paneprobe
