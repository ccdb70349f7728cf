/*
 * Turns a path into a Bundle of one of three kinds, chosen in order: a folder is read as an
 * app-style bundle through its Contents/Info.plist, a regular file ending in ".desktop" is loaded
 * as a desktop entry whose fields fill the same Info keys, and any other regular file is itself
 * the executable. The info dictionary and the optional executable path set here are all that the
 * accessors below read.
 */
#include "platform/desktop/Bundle.h"

#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/PropertyList.h"
#include "platform/process/ExecutableArchitecture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace fs = std::filesystem;

namespace paneprobe {

namespace {

std::string lastComponent(const fs::path& path) {
    return path.filename().string();
}

} // namespace

std::optional<Bundle> Bundle::open(const std::string& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    // A path that cannot be stat'ed, including the empty one, yields no bundle.
    if (ec || path.empty())
        return std::nullopt;
    Bundle bundle;
    bundle.path_ = path;
    if (fs::is_directory(status)) {
        bundle.kind_ = Kind::Folder;
        fs::path contents = fs::path(path) / "Contents";
        // A missing or unreadable Info.plist leaves info_ empty, so the name falls back to the
        // folder's stem.
        if (auto info = PropertyList::read((contents / "Info.plist").string()))
            bundle.info_ = std::move(*info);
        // Without CFBundleExecutable the executable is named after the bundle.
        std::string name = fs::path(path).stem().string();
        if (auto executable = bundle.infoString("CFBundleExecutable"); executable && !executable->empty())
            name = *executable;
        fs::path executable = contents / "MacOS" / name;
        // A name containing a slash is refused so the executable stays directly inside
        // Contents/MacOS; when none is found the bundle is still returned, with no executable.
        if (name.find('/') == std::string::npos && fs::is_regular_file(executable, ec))
            bundle.executable_ = executable.string();
        return bundle;
    }
    if (!fs::is_regular_file(status))
        return std::nullopt;
    if (path.ends_with(".desktop")) {
        auto entry = DesktopEntry::load(path);
        // A .desktop file the loader rejects (hidden, not an Application, no Name) gives no bundle
        // at all, not a File bundle.
        if (!entry)
            return std::nullopt;
        bundle.kind_ = Kind::DesktopEntry;
        bundle.info_.insert_or_assign("CFBundleIdentifier", Value(entry->id));
        bundle.info_.insert_or_assign("CFBundleName", Value(entry->name));
        if (entry->icon)
            bundle.info_.insert_or_assign("CFBundleIconFile", Value(*entry->icon));
        // Absent when the entry's program cannot be found as an executable file.
        bundle.executable_ = entry->programPath();
        return bundle;
    }
    bundle.kind_ = Kind::File;
    bundle.executable_ = path;
    return bundle;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
    const Value* value = find(info_, key);
    // Non-text values count as absent.
    if (!value || !value->text())
        return std::nullopt;
    return *value->text();
}

std::optional<std::string> Bundle::executablePath() const {
    return executable_;
}

std::vector<std::int32_t> Bundle::executableArchitectures() const {
    if (!executable_)
        return {};
    return ExecutableArchitecture::ofFile(*executable_);
}

std::optional<std::string> Bundle::enclosingApplication(const std::string& executablePath) {
    fs::path executable(executablePath);
    // Example: "/A/Foo.app/Contents/MacOS/Foo" yields "/A/Foo.app"; a relative path, a trailing
    // slash or a parent not named "MacOS" yields nothing.
    if (!executable.is_absolute() || !executable.has_filename())
        return std::nullopt;
    fs::path macos = executable.parent_path();
    fs::path contents = macos.parent_path();
    fs::path bundle = contents.parent_path();
    if (lastComponent(macos) != "MacOS" || lastComponent(contents) != "Contents" ||
        bundle.extension() != ".app" || bundle.stem().empty())
        return std::nullopt;
    return bundle.string();
}

} // namespace paneprobe
