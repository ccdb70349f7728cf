/*
 * Reads the command line two ways: it picks which delegate runs, trying the self-test switch
 * before the tour switch, and it finds the display that Qt's own option names.
 */
#include "app/shell/LaunchMode.h"

namespace paneprobe::LaunchMode {

Choice choose(const QStringList& arguments) {
    // Only the first occurrence of each switch counts.
    const qsizetype selfTest = arguments.indexOf(QStringLiteral("--selftest"));
    // The switch needs a value after it. For example {app, --selftest, --tour} gives SelfTest with
    // fixture "--tour", while a trailing --selftest falls through to the tour check.
    if (selfTest >= 0 && selfTest + 1 < arguments.size())
        return SelfTest{arguments[selfTest + 1]};
    const qsizetype tour = arguments.indexOf(QStringLiteral("--tour"));
    if (tour >= 0 && tour + 2 < arguments.size())
        return Tour{arguments[tour + 1], arguments[tour + 2]};
    return Normal{};
}

std::optional<QString> displayOption(const QStringList& arguments) {
    std::optional<QString> display;
    // Starts past the program path. The bound i + 1 < size makes a final -display with no name
    // after it count for nothing.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-display") || argument == QLatin1String("--display"))
            display = arguments[++i];
    }
    return display;
}

} // namespace paneprobe::LaunchMode
