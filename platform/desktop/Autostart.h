#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// The program's login item: an XDG autostart entry whose Exec line runs this
// executable with a marker argument, so a launch at login can be told apart.
namespace Autostart {

// Status of the login item of this copy, numbered like the service status
// of the original platform. requiresApproval (2) never occurs: XDG autostart
// has no approval step.
enum class Status : int {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    // This copy cannot be registered: its executable has no usable path.
    notFound = 3,
};

// The icon the entry names: the program's icon as installed into the icon
// theme, the same one its desktop entry names.
inline constexpr std::string_view iconName = "com.kelpforge.Paneprobe";

// The argument that the entry passes.
inline constexpr std::string_view launchedAtLoginArgument = "--launched-at-login";

// $XDG_CONFIG_HOME/autostart/com.kelpforge.Paneprobe.desktop, with
// ~/.config when XDG_CONFIG_HOME is unset, empty or relative.
QString entryPath();

// The executable of this process (/proc/self/exe); absent when it cannot be
// read, no longer exists, or is not valid UTF-8 (entries are UTF-8 text).
std::optional<std::string> executablePath();
// The same for the target of that link: one marked " (deleted)" stands for
// the file now at its path, an update that replaced it, when there is one.
std::optional<std::string> executableAt(std::string linkTarget);

// One Exec argument quoted by the desktop-entry rules: in double quotes with
// " ` $ \ escaped when it holds a reserved character, "%" doubled.
std::string quoteExecArgument(std::string_view argument);
// The escapes of a string value (\\ \n \t \r), applied after quoting.
std::string escapeValue(std::string_view value);
// The entry's text for an executable.
std::string entryText(const std::string& executable);

// Enabled when the entry exists, is not hidden and runs this executable with
// the marker; notFound when this executable has no usable path.
Status status();
// Writes the entry atomically, making missing folders private. Answers the
// failure's sentence.
std::optional<std::string> registerEntry();
// Removes the entry; a missing entry is no failure.
std::optional<std::string> unregisterEntry();

// Whether the arguments after the program name hold the marker.
bool launchedAtLogin(const QStringList& arguments);

} // namespace Autostart

} // namespace paneprobe
