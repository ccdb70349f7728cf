#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace paneprobe {

// A bundle opened at a location, the stand-in for NSBundle:
// - a folder: "<name>.app" (or another bundle) with Contents/Info.plist and
//   Contents/MacOS/<executable>;
// - a freedesktop entry file: its id, name and program stand in for the
//   identifier, name and executable;
// - any other file: a bare executable without Info values.
class Bundle {
  public:
    enum class Kind { Folder, DesktopEntry, File };

    // Absent when nothing exists at the path.
    static std::optional<Bundle> open(const std::string& path);

    Kind kind() const { return kind_; }
    const std::string& bundlePath() const { return path_; }
    // Empty when the bundle has no readable Info.plist.
    const Dictionary& infoDictionary() const { return info_; }
    // An Info value, only when it is text.
    std::optional<std::string> infoString(std::string_view key) const;
    std::optional<std::string> bundleIdentifier() const { return infoString("CFBundleIdentifier"); }
    // The executable file, when it exists.
    std::optional<std::string> executablePath() const;
    // Architecture codes of the executable (from its ELF header), in file order.
    std::vector<std::int32_t> executableArchitectures() const;

    // The "<name>.app" folder that holds an executable at
    // <name>.app/Contents/MacOS/<executable>; absent otherwise.
    static std::optional<std::string> enclosingApplication(const std::string& executablePath);

  private:
    Kind kind_ = Kind::File;
    std::string path_;
    Dictionary info_;
    std::optional<std::string> executable_;
};

} // namespace paneprobe
