#include "platform/desktop/Autostart.h"

#include "platform/desktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace paneprobe::Autostart {

namespace {

constexpr std::string_view entryName = "com.kelpforge.Paneprobe.desktop";

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base-directory rules ignore relative paths.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Makes each missing folder of a path with mode 0700, as the base-directory
// rules ask for folders we create under the configuration home.
std::optional<std::string> makePrivateFolders(const QString& folder) {
    std::filesystem::path path = QFile::encodeName(folder).toStdString();
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

// Our entry's Exec value: this executable with the login marker.
std::string execLine(const std::string& executable) {
    return quoteExecArgument(executable) + " " + quoteExecArgument(launchedAtLoginArgument);
}

} // namespace

QString entryPath() {
    return configHome() + QStringLiteral("/autostart/") +
           QString::fromUtf8(entryName.data(), entryName.size());
}

std::optional<std::string> executablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return executableAt(path.string());
}

std::optional<std::string> executableAt(std::string text) {
    std::error_code error;
    // The kernel marks an executable that was removed or replaced since it
    // started. A replaced one (an update) is found at its path again and is
    // what a login runs; a removed one leaves nothing to run.
    constexpr std::string_view deleted = " (deleted)";
    if (text.ends_with(deleted) && !std::filesystem::exists(text, error))
        text.resize(text.size() - deleted.size());
    if (text.empty() || text.front() != '/' || !std::filesystem::is_regular_file(text, error) ||
        ::access(text.c_str(), X_OK) != 0)
        return std::nullopt;
    // Entries are UTF-8, and an Exec program may not contain "=".
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (QString::fromUtf8(bytes).toUtf8() != bytes || text.find('=') != std::string::npos)
        return std::nullopt;
    return text;
}

std::string quoteExecArgument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string result;
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    if (quote)
        result += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            result += '\\';
        if (c == '%')
            result += '%';
        result += c;
    }
    if (quote)
        result += '"';
    return result;
}

std::string escapeValue(std::string_view value) {
    std::string result;
    for (char c : value) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string entryText(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Paneprobe\n"
           "Exec=" +
           escapeValue(execLine(executable)) +
           "\n"
           "Icon=" +
           std::string(iconName) +
           "\n"
           "Terminal=false\n";
}

Status status() {
    const auto executable = executablePath();
    if (!executable)
        return Status::notFound;
    const QString path = entryPath();
    // A hidden or switched-off entry, or one of another copy, is no
    // registration of this copy.
    const auto entry = DesktopEntry::load(QFile::encodeName(path).toStdString());
    if (entry && entry->autostartEnabled && entry->exec == DesktopEntry::splitExec(execLine(*executable)))
        return Status::enabled;
    return Status::notRegistered;
}

std::optional<std::string> registerEntry() {
    const auto executable = executablePath();
    if (!executable)
        return std::string(std::strerror(ENOENT));
    const QString path = entryPath();
    if (auto error = makePrivateFolders(QFileInfo(path).absolutePath()))
        return error;
    QSaveFile file(path);
    const std::string text = entryText(*executable);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}

std::optional<std::string> unregisterEntry() {
    const QByteArray path = QFile::encodeName(entryPath());
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return std::string(std::strerror(errno));
    return std::nullopt;
}

bool launchedAtLogin(const QStringList& arguments) {
    const QString marker = QString::fromUtf8(launchedAtLoginArgument.data(), launchedAtLoginArgument.size());
    return arguments.indexOf(marker, 1) != -1;
}

} // namespace paneprobe::Autostart
