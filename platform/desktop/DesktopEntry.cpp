#include "platform/desktop/DesktopEntry.h"

#include "core/Text.h"
#include "platform/Logging.h"
#include "platform/RegularFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace paneprobe {

namespace {

// Entries are a few kilobytes; a larger "entry" (or /dev/zero behind a link)
// is not read.
constexpr std::uint64_t kMaxEntrySize = 1 << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The escapes of string values: \s \n \t \r and \\.
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

bool isTrue(std::string_view value) {
    return value == "true";
}

// GLib's key files, which read this key for the session, take 0 as false too.
bool isFalse(std::string_view value) {
    return value == "false" || value == "0";
}

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

// Locale keys to try, most specific first: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeKeys(std::string_view locale) {
    std::vector<std::string> keys;
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return keys;
    std::string_view modifier;
    if (auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (auto dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    std::string_view lang = locale;
    std::string_view country;
    if (auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    if (lang.empty())
        return keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(std::string(lang) + "_" + std::string(country) + "@" + std::string(modifier));
    if (!country.empty())
        keys.push_back(std::string(lang) + "_" + std::string(country));
    if (!modifier.empty())
        keys.push_back(std::string(lang) + "@" + std::string(modifier));
    keys.push_back(std::string(lang));
    return keys;
}

std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

bool isExecutableFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

std::string canonical(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved.string();
}

// The absolute folders of PATH, in order: a relative one would make the
// answer depend on our working folder.
std::vector<std::string> searchFolders() {
    const char* pathVariable = std::getenv("PATH");
    std::string_view search = pathVariable && *pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> folders;
    while (!search.empty()) {
        auto colon = search.find(':');
        std::string_view folder = search.substr(0, colon);
        search = colon == std::string_view::npos ? std::string_view() : search.substr(colon + 1);
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
    }
    return folders;
}

std::string fileName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string idStem(const std::string& id) {
    constexpr std::string_view suffix = ".desktop";
    return id.ends_with(suffix) ? id.substr(0, id.size() - suffix.size()) : id;
}

} // namespace

std::optional<std::string> DesktopEntry::literalWord(std::string_view word) {
    std::string literal;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            literal += word[i];
        } else if (i + 1 < word.size() && word[i + 1] == '%') {
            literal += '%';
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return literal;
}

namespace {

// Where the program stands in an Exec line: after an "env" prefix with its
// variable assignments.
std::size_t programIndex(const std::vector<std::string>& exec) {
    std::size_t i = 0;
    if (i < exec.size() && fileName(exec[i]) == "env") {
        ++i;
        while (i < exec.size() && exec[i].find('=') != std::string::npos && !exec[i].starts_with("-"))
            ++i;
    }
    return i;
}

} // namespace

std::optional<std::string> DesktopEntry::program() const {
    const std::size_t i = programIndex(exec);
    if (i >= exec.size() || exec[i].empty())
        return std::nullopt;
    return literalWord(exec[i]);
}

bool DesktopEntry::couldHaveStarted(const std::vector<std::string>& arguments) const {
    const std::size_t program = programIndex(exec);
    if (arguments.empty() || program >= exec.size())
        return false;
    // Glob matching, a field-code word being the wildcard: on a mismatch the
    // last wildcard takes one more argument.
    std::size_t word = program + 1;
    std::size_t argument = 1;
    std::optional<std::pair<std::size_t, std::size_t>> retry;
    while (argument < arguments.size()) {
        if (word < exec.size()) {
            const auto literal = literalWord(exec[word]);
            if (!literal) {
                retry = std::pair{word, argument};
                ++word;
                continue;
            }
            if (*literal == arguments[argument]) {
                ++word;
                ++argument;
                continue;
            }
        }
        if (!retry)
            return false;
        word = retry->first + 1;
        argument = ++retry->second;
    }
    // What is left of the line must be able to stand for nothing.
    for (; word < exec.size(); ++word) {
        if (literalWord(exec[word]))
            return false;
    }
    return true;
}

std::optional<std::string> DesktopEntry::programPath() const {
    auto name = program();
    if (!name)
        return std::nullopt;
    if (name->front() == '/')
        return isExecutableFile(*name) ? name : std::nullopt;
    return DesktopEntries::findProgram(*name);
}

std::optional<std::string> DesktopEntries::findProgram(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    for (const auto& folder : searchFolders()) {
        std::string candidate = folder + "/" + std::string(name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> DesktopEntry::splitExec(std::string_view value) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quoted) {
            if (c == '\\' && i + 1 < value.size() &&
                std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos)
                current += value[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view rawText, std::string id, std::string path,
                                                std::string_view locale) {
    // Entries are UTF-8 by definition; stray bytes become U+FFFD rather
    // than reach a name, a record and a report.
    const std::string validText = toValidUtf8(rawText);
    std::string_view text = validText;
    DesktopEntry entry;
    entry.id = toValidUtf8(id);
    entry.path = toValidUtf8(path);
    std::vector<std::string> wanted = localeKeys(locale);
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::size_t bestLocalized = wanted.size();
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool hidden = false;

    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Only the first [Desktop Entry] group counts.
            inMainGroup = !sawMainGroup && line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = trim(line.substr(0, equals));
        std::string value = unescape(trim(line.substr(equals + 1)));
        if (key == "Type")
            type = value;
        else if (key == "Name")
            name = value;
        else if (key.starts_with("Name[") && key.ends_with("]")) {
            std::string_view tag = key.substr(5, key.size() - 6);
            for (std::size_t i = 0; i < bestLocalized; ++i) {
                if (wanted[i] == tag) {
                    bestLocalized = i;
                    entry.name = value;
                    break;
                }
            }
        } else if (key == "Icon" && !value.empty())
            entry.icon = value;
        else if (key == "StartupWMClass" && !value.empty())
            entry.startupWMClass = value;
        else if (key == "TryExec" && !value.empty())
            entry.tryExec = value;
        else if (key == "Exec")
            entry.exec = splitExec(value);
        else if (key == "NoDisplay")
            entry.noDisplay = isTrue(value);
        else if (key == "Terminal")
            entry.terminal = isTrue(value);
        else if (key == "Hidden")
            hidden = isTrue(value);
        else if (key == "X-GNOME-Autostart-enabled")
            entry.autostartEnabled = !isFalse(value);
    }
    if (!sawMainGroup || hidden || type != "Application" || !name)
        return std::nullopt;
    if (bestLocalized == wanted.size())
        entry.name = *name;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::load(const std::string& path) {
    auto contents = RegularFile::read(path, kMaxEntrySize);
    if (!contents)
        return std::nullopt;
    const std::string& text = contents->bytes;
    std::string id = fileName(path);
    constexpr std::string_view marker = "/applications/";
    if (auto at = path.rfind(marker); at != std::string::npos) {
        id = path.substr(at + marker.size());
        std::replace(id.begin(), id.end(), '/', '-');
    }
    return parse(text, std::move(id), path, environmentLocale());
}

namespace DesktopEntries {

namespace {

using EntryList = std::vector<DesktopEntry>;

struct Fingerprint {
    std::vector<std::pair<std::string, fs::file_time_type>> folders;
    bool operator==(const Fingerprint&) const = default;
};

// The modification times of every folder that holds entries: adding,
// removing or renaming an entry changes one of them.
Fingerprint fingerprint(const std::vector<std::string>& roots) {
    Fingerprint result;
    for (const auto& root : roots) {
        std::error_code ec;
        auto time = fs::last_write_time(root, ec);
        result.folders.emplace_back(root, ec ? fs::file_time_type::min() : time);
        if (ec)
            continue;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (!it->is_directory(typeError))
                continue;
            std::error_code timeError;
            auto subTime = fs::last_write_time(it->path(), timeError);
            result.folders.emplace_back(it->path().string(), timeError ? fs::file_time_type::min() : subTime);
        }
    }
    return result;
}

EntryList scan(const std::vector<std::string>& roots) {
    EntryList entries;
    std::vector<std::string> seen;
    std::string locale = environmentLocale();
    for (const auto& root : roots) {
        std::vector<fs::path> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->path().extension() == ".desktop" && it->is_regular_file(typeError))
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string id = file.lexically_relative(root).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The first folder that has an id decides it, even with an entry
            // that is hidden or invalid: that is how users mask system entries.
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            auto contents = RegularFile::read(file.string(), kMaxEntrySize);
            if (!contents)
                continue;
            if (auto entry = DesktopEntry::parse(contents->bytes, id, file.string(), locale))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

// Whether a folder changed so recently that a further change within the
// file system's timestamp granularity could go unnoticed.
bool isRacy(const Fingerprint& fingerprint, fs::file_time_type scanTime) {
    for (const auto& [folder, time] : fingerprint.folders) {
        if (time != fs::file_time_type::min() && time + std::chrono::seconds(1) >= scanTime)
            return true;
    }
    return false;
}

// Tells when anything changes in the application folders, through inotify:
// asking costs one read() that finds nothing. Each folder (and each of its
// subfolders) is watched; a folder that does not exist yet is watched for
// through its nearest existing parent.
class FolderWatch {
  public:
    explicit FolderWatch(const std::vector<std::string>& roots) {
        fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!fd_.valid()) {
            logFailure("inotify", errno);
            return;
        }
        constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF |
                                          IN_MOVE_SELF;
        for (const auto& root : roots) {
            std::error_code ec;
            if (!fs::is_directory(root, ec)) {
                // Its creation (or a parent's) shows in the nearest parent.
                fs::path parent = fs::path(root).parent_path();
                while (!parent.empty() && !fs::is_directory(parent, ec) && parent != parent.parent_path())
                    parent = parent.parent_path();
                if (!watch(parent.string(), IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    fail();
                    return;
                }
                continue;
            }
            if (!watch(root, changes)) {
                fail();
                return;
            }
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code typeError;
                if (it->is_directory(typeError) && !watch(it->path().string(), changes)) {
                    fail();
                    return;
                }
            }
        }
    }
    bool works() const { return fd_.valid(); }
    // Something changed since the watch began (or since the last call).
    bool changed() {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return any;
        }
    }

  private:
    bool watch(const std::string& folder, std::uint32_t mask) {
        if (folder.empty())
            return false;
        if (::inotify_add_watch(fd_.get(), folder.c_str(), mask) >= 0)
            return true;
        logFailure(("watching " + folder).c_str(), errno);
        return false;
    }
    static void logFailure(const char* what, int error) {
        qCDebug(lcDesktop, "%s failed (%s): changes of desktop entries are found by folder times instead",
                what, std::generic_category().message(error).c_str());
    }
    void fail() { fd_.reset(); }

    UniqueFd fd_;
};

// A program that starts with "#!": the kernel runs its interpreter with the
// line's argument, if any, then the script's path, then the script's own
// arguments. "#!/usr/bin/env name" runs the name found in PATH, given the
// script alone ("env -S" splits the rest of the line into arguments).
struct Script {
    std::string interpreter;
    std::vector<std::string> arguments;
    // The script, canonical.
    std::string path;
};

std::optional<Script> scriptAt(const std::string& canonicalPath) {
    constexpr std::size_t kLineLimit = 256;
    auto head = RegularFile::readHead(canonicalPath, kLineLimit);
    if (!head || !head->starts_with("#!"))
        return std::nullopt;
    std::string_view line(*head);
    line = line.substr(2, line.find('\n') - 2);
    if (line.size() == kLineLimit - 2)
        return std::nullopt;
    line = trim(line);
    const auto blank = line.find_first_of(" \t");
    std::string interpreter(line.substr(0, blank));
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank));
    std::vector<std::string> arguments;
    if (!rest.empty())
        arguments.emplace_back(rest);
    if (fileName(interpreter) == "env" && !arguments.empty()) {
        std::vector<std::string> words;
        if (rest.starts_with("-S ") || rest.starts_with("-S\t"))
            words = DesktopEntry::splitExec(rest.substr(3));
        else if (rest.find_first_of(" \t") == std::string_view::npos)
            words.emplace_back(rest);
        if (words.empty() || words.front().find('=') != std::string::npos || words.front().starts_with("-"))
            return std::nullopt;
        auto found = words.front().find('/') == std::string::npos ? DesktopEntries::findProgram(words.front())
                                                                  : std::optional<std::string>(words.front());
        if (!found)
            return std::nullopt;
        interpreter = *found;
        arguments.assign(words.begin() + 1, words.end());
    }
    if (interpreter.empty() || interpreter.front() != '/')
        return std::nullopt;
    return Script{canonical(interpreter), std::move(arguments), canonicalPath};
}

// Every entry with what the lookups compare, worked out once per scan.
struct Index {
    std::vector<std::string> roots;
    EntryList entries;
    // The program of each entry as an absolute, canonical path (looked up in
    // PATH), and its file name.
    std::vector<std::optional<std::string>> programs;
    // Entry positions by canonical program path and by program file name.
    std::unordered_map<std::string, std::vector<std::size_t>> program;
    std::unordered_map<std::string, std::vector<std::size_t>> programName;
    // By the canonical path of TryExec.
    std::unordered_map<std::string, std::vector<std::size_t>> tryExec;
    // Entries whose program is a script, by the canonical path of its
    // interpreter; with what the interpreter is given before the script.
    std::unordered_map<std::string, std::vector<std::size_t>> interpreter;
    std::unordered_map<std::size_t, Script> scripts;
};

// Each entry's program as canonical(programPath()), for every entry of one
// scan. What the PATH folders are is learnt once, so an entry costs a stat or
// two instead of one per PATH folder and one per component of its path.
class ProgramPaths {
  public:
    std::optional<std::string> of(const DesktopEntry& entry) {
        auto name = entry.program();
        if (!name || name->front() == '/' || name->find('/') != std::string::npos) {
            auto path = entry.programPath();
            return path ? std::make_optional(canonical(*path)) : std::nullopt;
        }
        for (const Folder& folder : folders_) {
            // A file in a folder that is missing (or no folder) is missing too.
            if (!folder.canonical)
                continue;
            std::string candidate = folder.path + "/" + *name;
            if (!isExecutableFile(candidate))
                continue;
            struct stat link {};
            if (::lstat(candidate.c_str(), &link) == 0 && !S_ISLNK(link.st_mode))
                return (fs::path(*folder.canonical) / *name).string();
            return canonical(candidate);
        }
        return std::nullopt;
    }

  private:
    struct Folder {
        std::string path;
        // Absent when it is not a folder we can look into.
        std::optional<std::string> canonical;
    };
    static std::vector<Folder> readFolders() {
        std::vector<Folder> folders;
        for (auto& path : searchFolders()) {
            std::error_code ec;
            const bool isFolder = fs::is_directory(path, ec);
            fs::path resolved = isFolder ? fs::canonical(path, ec) : fs::path();
            const bool usable = isFolder && !ec;
            folders.push_back(
                {std::move(path), usable ? std::make_optional(resolved.string()) : std::nullopt});
        }
        return folders;
    }
    std::vector<Folder> folders_ = readFolders();
};

std::shared_ptr<const Index> buildIndex(std::vector<std::string> roots) {
    ProgramPaths programs;
    auto index = std::make_shared<Index>();
    index->entries = scan(roots);
    index->roots = std::move(roots);
    for (std::size_t i = 0; i < index->entries.size(); ++i) {
        const DesktopEntry& entry = index->entries[i];
        auto path = programs.of(entry);
        index->programs.push_back(path);
        if (path) {
            index->program[*path].push_back(i);
            if (auto script = scriptAt(*path)) {
                index->interpreter[script->interpreter].push_back(i);
                index->scripts.emplace(i, std::move(*script));
            }
        }
        if (auto name = entry.program())
            index->programName[fileName(*name)].push_back(i);
        if (entry.tryExec) {
            const std::string& tryExec = *entry.tryExec;
            auto found = tryExec.front() == '/' ? (isExecutableFile(tryExec) ? entry.tryExec : std::nullopt)
                                                : findProgram(tryExec);
            if (found)
                index->tryExec[canonical(*found)].push_back(i);
        }
    }
    return index;
}

// Counts the index's builds.
std::atomic<std::uint64_t> indexGeneration{0};

// The index, built on first use and again when the folders (or the
// variables that name them) change.
std::shared_ptr<const Index> currentIndex() {
    static std::mutex mutex;
    static std::shared_ptr<const Index> index;
    static std::unique_ptr<FolderWatch> watch;
    // Without inotify: the folders' modification times, as before.
    static Fingerprint lastFingerprint;
    static bool lastIsRacy = false;
    auto roots = applicationFolders();
    std::lock_guard lock(mutex);
    bool stale = !index || index->roots != roots;
    if (!stale && watch && watch->works()) {
        stale = watch->changed();
    } else if (!stale) {
        auto current = fingerprint(roots);
        stale = lastIsRacy || !(current == lastFingerprint);
    }
    if (stale) {
        // Watch first, so that a change during the scan is not missed.
        watch = std::make_unique<FolderWatch>(roots);
        if (!watch->works()) {
            lastFingerprint = fingerprint(roots);
            lastIsRacy = isRacy(lastFingerprint, fs::file_time_type::clock::now());
        }
        index = buildIndex(std::move(roots));
        ++indexGeneration;
    }
    return index;
}

const std::vector<std::size_t>* lookup(const std::unordered_map<std::string, std::vector<std::size_t>>& map,
                                       const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders;
    auto add = [&folders](std::string_view base) {
        // XDG base-directory rules ignore relative paths.
        if (base.empty() || base.front() != '/')
            return;
        std::string folder = std::string(base);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/applications";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome == '/')
        add(dataHome);
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        add(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share/:/usr/share/";
    while (!dirs.empty()) {
        auto colon = dirs.find(':');
        add(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return folders;
}

std::uint64_t generation() {
    currentIndex();
    return indexGeneration;
}

std::vector<DesktopEntry> all() {
    return currentIndex()->entries;
}

std::optional<DesktopEntry> byId(std::string_view id) {
    auto index = currentIndex();
    for (const auto& entry : index->entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> forWindowClass(const std::vector<DesktopEntry>& entries,
                                           std::string_view instance, std::string_view windowClass) {
    std::vector<std::string> names;
    for (auto name : {windowClass, instance}) {
        if (!name.empty())
            names.emplace_back(name);
    }
    if (names.empty())
        return std::nullopt;
    std::vector<std::string> lowerNames;
    for (const auto& name : names)
        lowerNames.push_back(lowered(name));
    // StartupWMClass, then the id, exactly; then both ignoring case. In each,
    // the first entry shown in menus, else the first helper.
    for (int tier = 0; tier < 4; ++tier) {
        const bool ignoreCase = tier >= 2;
        const DesktopEntry* helper = nullptr;
        for (const auto& entry : entries) {
            std::optional<std::string> key = tier % 2 == 0 ? entry.startupWMClass : idStem(entry.id);
            if (!key)
                continue;
            const auto& wanted = ignoreCase ? lowerNames : names;
            if (std::find(wanted.begin(), wanted.end(), ignoreCase ? lowered(*key) : *key) == wanted.end())
                continue;
            if (!entry.noDisplay)
                return entry;
            if (!helper)
                helper = &entry;
        }
        if (helper)
            return *helper;
    }
    return std::nullopt;
}

namespace {

// Whether a script's Exec line could have started a process of its
// interpreter with these arguments: the interpreter's, the script's path,
// then what the Exec line gives the script.
bool couldHaveRunScript(const DesktopEntry& entry, const Script& script,
                        const std::vector<std::string>& arguments) {
    const std::size_t at = 1 + script.arguments.size();
    if (arguments.size() <= at ||
        !std::equal(script.arguments.begin(), script.arguments.end(), arguments.begin() + 1))
        return false;
    const std::string& path = arguments[at];
    if (path.empty() || path.front() != '/' || canonical(path) != script.path)
        return false;
    return entry.couldHaveStarted(std::vector<std::string>(arguments.begin() + at, arguments.end()));
}

} // namespace

std::vector<DesktopEntry> ofProcess(const std::string& executablePath,
                                    const std::vector<std::string>& arguments) {
    if (executablePath.empty() || arguments.empty())
        return {};
    auto index = currentIndex();
    const std::string executable = canonical(executablePath);
    std::vector<std::size_t> found;
    auto take = [&](const std::string& key,
                    const std::unordered_map<std::string, std::vector<std::size_t>>& map, auto&& accepts) {
        const auto* list = lookup(map, key);
        if (!list)
            return;
        for (const std::size_t i : *list) {
            const DesktopEntry& entry = index->entries[i];
            if (!entry.terminal && accepts(i, entry) &&
                std::find(found.begin(), found.end(), i) == found.end())
                found.push_back(i);
        }
    };
    auto started = [&](std::size_t, const DesktopEntry& entry) { return entry.couldHaveStarted(arguments); };
    // Its program is the executable: the same file, then the same file name.
    take(executable, index->program, started);
    take(fileName(executablePath), index->programName, started);
    // A script the executable interprets.
    take(executable, index->interpreter, [&](std::size_t i, const DesktopEntry& entry) {
        return couldHaveRunScript(entry, index->scripts.at(i), arguments);
    });
    // Its TryExec is the executable and Exec runs it through another program
    // (a shell, a launcher). When Exec runs the executable itself, its
    // arguments decide, as above: an interpreter's TryExec is no program's.
    take(executable, index->tryExec, [&](std::size_t i, const DesktopEntry&) {
        return index->programs[i] != executable && !index->scripts.contains(i);
    });

    std::vector<DesktopEntry> entries;
    for (const bool helpers : {false, true}) {
        for (const std::size_t i : found) {
            if (index->entries[i].noDisplay == helpers)
                entries.push_back(index->entries[i]);
        }
    }
    return entries;
}

std::optional<DesktopEntry> forExecutable(const std::string& executablePath) {
    if (executablePath.empty())
        return std::nullopt;
    auto index = currentIndex();
    for (const auto& [map, key] : {std::pair{&index->program, canonical(executablePath)},
                                   std::pair{&index->programName, fileName(executablePath)}}) {
        const auto* list = lookup(*map, key);
        if (!list)
            continue;
        for (const std::size_t i : *list) {
            const DesktopEntry& entry = index->entries[i];
            // Lists are in entry order.
            if (!entry.noDisplay && !entry.terminal)
                return entry;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> forProcess(const std::string& executablePath,
                                       const std::vector<std::string>& arguments) {
    auto entries = ofProcess(executablePath, arguments);
    if (entries.empty() || entries.front().noDisplay)
        return std::nullopt;
    return std::move(entries.front());
}

} // namespace DesktopEntries

} // namespace paneprobe
