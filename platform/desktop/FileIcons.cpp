/*
 * Finds the icon a file should show, trying the file's own application icon before the generic
 * icon of its type. forFile first opens the path as a Bundle: a folder bundle gives the image
 * named in its info via bundleIconFile, a desktop entry file is loaded, and any other file is
 * matched to the menu entry whose program it is. An entry's Icon value goes through
 * desktopEntryIcon. When none of these yields a non-null icon, Qt's file icon provider supplies
 * the icon for the file's type.
 */
#include "platform/desktop/FileIcons.h"

#include "platform/desktop/DesktopEntry.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>

#include <filesystem>

namespace fs = std::filesystem;

namespace paneprobe::FileIcons {

std::optional<std::string> bundleIconFile(const Bundle& bundle) {
    auto name = bundle.infoString("CFBundleIconFile");
    // A name holding "/" is refused, so the lookup cannot leave Contents/Resources.
    if (!name || name->empty() || name->find('/') != std::string::npos)
        return std::nullopt;
    fs::path resources = fs::path(bundle.bundlePath()) / "Contents" / "Resources";
    // The bare name is tried first, so a name that already carries its extension wins: "App" tries
    // App, App.png, App.svg, then App.icns.
    for (const char* extension : {"", ".png", ".svg", ".icns"}) {
        fs::path candidate = resources / (*name + extension);
        // With an error code, an unreadable candidate counts as missing instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return std::nullopt;
}

QIcon desktopEntryIcon(const std::string& icon) {
    if (icon.empty())
        return {};
    const QString name = QString::fromStdString(icon);
    // A missing absolute file gives a null icon instead of a theme lookup.
    if (icon.front() == '/')
        return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}

QIcon forFile(const std::string& path) {
    if (auto bundle = Bundle::open(path)) {
        std::optional<DesktopEntry> entry;
        switch (bundle->kind()) {
        case Bundle::Kind::Folder:
            if (auto file = bundleIconFile(*bundle)) {
                QIcon icon(QString::fromStdString(*file));
                if (!icon.isNull())
                    return icon;
            }
            break;
        case Bundle::Kind::DesktopEntry:
            entry = DesktopEntry::load(path);
            break;
        case Bundle::Kind::File:
            entry = DesktopEntries::forExecutable(path);
            break;
        }
        if (entry && entry->icon) {
            QIcon icon = desktopEntryIcon(*entry->icon);
            if (!icon.isNull())
                return icon;
        }
    }
    QAbstractFileIconProvider provider;
    const QFileInfo info(QString::fromStdString(path));
    // A missing path gets no typed icon; isDir is false for it, so it falls to the generic File
    // icon.
    QIcon icon = info.exists() ? provider.icon(info) : QIcon();
    if (icon.isNull())
        icon =
            provider.icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    return icon;
}

} // namespace paneprobe::FileIcons
