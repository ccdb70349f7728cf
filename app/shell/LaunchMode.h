#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace paneprobe {

// Which delegate drives the process, chosen from the command line.
namespace LaunchMode {

struct Normal {
    bool operator==(const Normal&) const = default;
};
struct SelfTest {
    QString fixturePath;
    bool operator==(const SelfTest&) const = default;
};
struct Tour {
    QString fixturePath;
    QString outputPath;
    bool operator==(const Tour&) const = default;
};

using Choice = std::variant<Normal, SelfTest, Tour>;

// `arguments` starts with the program path. The first "--selftest" with an
// argument after it wins; else the first "--tour" with two after it; else
// the normal application. Switches match whole arguments exactly.
Choice choose(const QStringList& arguments);

// The display that Qt's "-display <name>" option names (also spelled
// "--display"; the last one counts, as Qt reads them); absent without one.
std::optional<QString> displayOption(const QStringList& arguments);

} // namespace LaunchMode

} // namespace paneprobe
