#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// One freedesktop application entry (a .desktop file of type Application).
struct DesktopEntry {
    // The desktop-file id: the path below an applications/ folder with "/"
    // turned into "-" ("org.example.App.desktop").
    std::string id;
    // The entry file.
    std::string path;
    // Name, localized for the user's language.
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> startupWMClass;
    std::optional<std::string> tryExec;
    // The Exec line split into arguments, field codes kept.
    std::vector<std::string> exec;
    bool noDisplay = false;
    // Terminal=true: the program runs inside a terminal emulator, whose
    // process owns the window.
    bool terminal = false;
    // False when X-GNOME-Autostart-enabled is false: an autostart entry that
    // is switched off without being removed.
    bool autostartEnabled = true;

    // The program Exec runs: its first argument, after an "env" prefix with
    // its variable assignments.
    std::optional<std::string> program() const;
    // That program as an absolute path (looked up in PATH); absent when it
    // cannot be found.
    std::optional<std::string> programPath() const;
    // Whether the Exec line could have started a process with these
    // arguments (its program first, as /proc/<pid>/cmdline gives them):
    // after the program, each literal word is the next argument, and a word
    // with a field code stands for any number of them, none included.
    bool couldHaveStarted(const std::vector<std::string>& arguments) const;

    // Parses an entry's text. Absent when it has no [Desktop Entry] group,
    // is not an Application, is Hidden, or lacks Name.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id, std::string path,
                                             std::string_view locale = {});
    // Reads an entry file; its id comes from the path below "applications/",
    // else the file name.
    static std::optional<DesktopEntry> load(const std::string& path);
    // An Exec word with its "%%" made "%"; absent when it holds a field code
    // (a program must be written out, never filled in).
    static std::optional<std::string> literalWord(std::string_view word);
    // Splits an Exec value into arguments by the entry quoting rules.
    static std::vector<std::string> splitExec(std::string_view value);
};

namespace DesktopEntries {

// A bare program name (no slash) as the executable file of the first
// absolute folder of PATH that has one. Relative folders (".", and the empty
// entries of "PATH=/usr/bin:" or ":/usr/bin") are skipped: they would make the
// answer depend on the working folder. Absent when no folder has it.
std::optional<std::string> findProgram(std::string_view name);

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications,
// with the standard defaults; earlier folders take precedence.
std::vector<std::string> applicationFolders();
// Every valid entry, one per desktop-file id. The scan is cached and done
// again when a folder changes.
std::vector<DesktopEntry> all();
// Changes whenever the entries are read again, after a folder changed.
std::uint64_t generation();
std::optional<DesktopEntry> byId(std::string_view id);
// The entries that are a running process's own: their program is its
// executable (the same file, then the same file name) and their Exec line
// could have started it with its arguments (couldHaveStarted), so that a
// program run by an interpreter never takes the entry of the interpreter
// itself; or their program is a script that its executable interprets, given
// the script and arguments the Exec line could have given; or their TryExec
// is its executable and Exec runs it through another program. Entries shown
// in menus first, then helpers (NoDisplay); a program run in a terminal is
// not the application of a window. None when the arguments are unknown
// (empty).
std::vector<DesktopEntry> ofProcess(const std::string& executablePath,
                                    const std::vector<std::string>& arguments);
// The first of ofProcess that is shown in menus.
std::optional<DesktopEntry> forProcess(const std::string& executablePath,
                                       const std::vector<std::string>& arguments);
// Of these entries, the one a window's WM_CLASS (instance and class) names:
// StartupWMClass first, then the desktop-file id, exactly and then ignoring
// case; an entry shown in menus before a helper. A class is written by any
// client: give it only entries that are already the process's own.
std::optional<DesktopEntry> forWindowClass(const std::vector<DesktopEntry>& entries,
                                           std::string_view instance, std::string_view windowClass);
// The entry whose program is this executable: the same file first, then
// the same file name. Only entries shown in menus that run their program
// directly count: a helper (NoDisplay) or a program run in a terminal is
// not the application of a window.
std::optional<DesktopEntry> forExecutable(const std::string& executablePath);

} // namespace DesktopEntries

} // namespace paneprobe
