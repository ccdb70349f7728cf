#pragma once

#include "core/AppSettings.h"
#include "core/PlatformWording.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <string>

namespace paneprobe {

// The texts this program shows that name its platform, as Qt strings, and the
// shortcuts that texts name.
namespace Wording {

// The table of the running platform.
const PlatformWording& table();

QString text(const std::string& text);
// A pattern of the table with "%1", "%2" … filled in.
QString text(const std::string& pattern, const QStringList& values);

// The shortcuts of the menu commands that texts name.
QKeySequence inspectShortcut();
QKeySequence refreshShortcut();
QKeySequence quitShortcut();
QKeySequence fullScreenShortcut();
// How this platform writes a shortcut.
QString keyText(const QKeySequence& keys);
// How this platform writes a global shortcut; its stored display text for a
// key this platform lacks.
QString keyText(const HotKeySpec& spec);

} // namespace Wording

} // namespace paneprobe
