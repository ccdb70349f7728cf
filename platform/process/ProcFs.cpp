/*
 * Reads per-process facts from /proc and the user database: parents, sessions, owners, start
 * times, names, executables, command lines, states and socket descriptors, plus this process's
 * resident memory. Each small file is read whole by readFile, and separate parse functions turn
 * its text into fields, taking numbers only when the whole field parses. Start times become
 * absolute microseconds from a boot time read once per process and the clock tick rate. While a
 * StatScope is open on a thread, processStat, name, isZombie and startMicros on that thread share
 * one cached stat reading per pid, which the outermost scope drops when it ends.
 */
#include "platform/process/ProcFs.h"

#include "core/Text.h"
#include "platform/Logging.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe {

namespace {

// Logged at debug level in the proc category, with the errno's text; callers only see an absent
// result.
void logFailure(const char* action, const std::string& path, int error) {
    qCDebug(lcProc).noquote() << action << QString::fromStdString(path)
                              << "failed:" << QString::fromStdString(std::generic_category().message(error));
}

// /proc files report a size of 0, so they are read to their end. Plain
// read(2): these small files are read on every owner lookup.
std::optional<std::string> readFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        logFailure("opening", path, errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than failing the whole file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            logFailure("reading", path, errno);
            return std::nullopt;
        }
        // Only a zero-byte read ends the loop, so a short read is followed by another.
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

// For example pid 42 and "stat" give "/proc/42/stat".
std::string procPath(std::int32_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

template <class T> std::optional<T> parseNumber(std::string_view text) {
    T value{};
    // The whole text must be the number: "12" parses, while "12x", " 12", an empty text, a sign on
    // an unsigned type or a value out of range give none.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits on spaces, tabs and newlines, dropping empty pieces: " a\tb\n" gives "a" and "b".
std::vector<std::string_view> splitBlanks(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n')
            ++i;
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// The value after "<key>" at the start of a line, up to the line's end.
std::optional<std::string_view> lineValue(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Only the line's start is compared, so the key carries its separator, as "Uid:" and
        // "btime " do; the first matching line wins.
        if (line.substr(0, key.size()) == key)
            return line.substr(key.size());
        pos = end + 1;
    }
    return std::nullopt;
}

// Read once: later reads could move with a stepped wall clock, and start
// times are identity keys that must read the same on every call.
std::optional<std::uint64_t> bootTime() {
    // Initialised once by the first caller on any thread; a failed read stays failed for the life
    // of the process.
    static const std::optional<std::uint64_t> value = [] {
        auto text = readFile("/proc/stat");
        return text ? ProcFs::parseBootTime(*text) : std::nullopt;
    }();
    return value;
}

} // namespace

namespace ProcFs {

std::optional<StatFields> parseStat(std::string_view text) {
    // The name may itself hold blanks and parentheses: it runs from the first
    // "(" to the last ")".
    std::size_t open = text.find('(');
    std::size_t close = text.rfind(')');
    // Without both parentheses, in that order, the text is no stat line.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    auto fields = splitBlanks(text.substr(close + 1));
    // fields[0] is field 3 (state), so field n is fields[n - 3].
    if (fields.size() < 20)
        return std::nullopt;
    // For "42 (a b) S 1 42 42 ..." the name is "a b" and the parent is fields[1] = 1 (field 4);
    // the session is field 6 and the start time in clock ticks field 22.
    auto ppid = parseNumber<std::int32_t>(fields[1]);
    auto session = parseNumber<std::int32_t>(fields[3]);
    auto start = parseNumber<std::uint64_t>(fields[19]);
    if (!ppid || !session || !start)
        return std::nullopt;
    return StatFields{std::string(text.substr(open + 1, close - open - 1)), *ppid, *session, *start};
}

std::optional<char> parseState(std::string_view stat) {
    const auto close = stat.rfind(')');
    // The state is the one character two places after the last ")": "7 (x) R 1" gives 'R'; a text
    // that stops at ") " or lacks the blank gives none.
    if (close == std::string_view::npos || close + 2 >= stat.size() || stat[close + 1] != ' ')
        return std::nullopt;
    return stat[close + 2];
}

std::optional<std::uint32_t> parseOwnerUid(std::string_view status) {
    auto value = lineValue(status, "Uid:");
    if (!value)
        return std::nullopt;
    // Real, effective, saved set and file-system user ids.
    auto ids = splitBlanks(*value);
    // The real and effective ids at least are needed, and an id that does not parse fails the
    // whole line.
    if (ids.size() < 2)
        return std::nullopt;
    std::vector<std::uint32_t> parsed;
    for (const auto& id : ids) {
        auto number = parseNumber<std::uint32_t>(id);
        if (!number)
            return std::nullopt;
        parsed.push_back(*number);
    }
    // A process that holds root in any of its ids can act as root (a
    // setuid-root program keeps it in the effective and saved ids).
    if (std::find(parsed.begin(), parsed.end(), 0u) != parsed.end())
        return 0u;
    // Otherwise the effective id, the second, is the owner: "Uid: 1000 1000 1000 1000" gives 1000,
    // while "Uid: 1000 0 0 1000" gave root above.
    return parsed[1];
}

std::optional<std::uint64_t> parseBootTime(std::string_view procStat) {
    auto value = lineValue(procStat, "btime ");
    if (!value)
        return std::nullopt;
    auto parts = splitBlanks(*value);
    // Exactly one number must follow the key: the boot time in seconds since the epoch.
    if (parts.size() != 1)
        return std::nullopt;
    return parseNumber<std::uint64_t>(parts[0]);
}

std::optional<std::uint64_t> parseResidentPages(std::string_view statm) {
    // statm gives sizes in pages and the second is the resident set: "1000 250 ..." gives 250.
    auto parts = splitBlanks(statm);
    if (parts.size() < 2)
        return std::nullopt;
    return parseNumber<std::uint64_t>(parts[1]);
}

// For example boot 1000 s and 250 ticks at 100 per second give 1000000000 + 2 * 1000000 + 50 *
// 1000000 / 100 = 1002500000 microseconds.
std::uint64_t startMicros(std::uint64_t bootSeconds, std::uint64_t startTicks, std::uint64_t ticksPerSecond) {
    // A zero tick rate would divide by zero, so only the boot time counts then.
    if (ticksPerSecond == 0)
        return bootSeconds * 1'000'000;
    // Whole seconds and the remainder apart, so the product cannot overflow.
    return bootSeconds * 1'000'000 + startTicks / ticksPerSecond * 1'000'000 +
           startTicks % ticksPerSecond * 1'000'000 / ticksPerSecond;
}

std::optional<ProcessRecord> record(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    auto statText = readFile(procPath(pid, "stat"));
    auto statusText = readFile(procPath(pid, "status"));
    // Both files must read; a process that ends between the two reads, or whose files cannot be
    // opened, gives none.
    if (!statText || !statusText)
        return std::nullopt;
    auto stat = parseStat(*statText);
    auto uid = parseOwnerUid(*statusText);
    auto boot = bootTime();
    // The clock tick rate converts stat's start ticks; a failed sysconf gives -1 and none.
    long hz = sysconf(_SC_CLK_TCK);
    if (!stat || !uid || !boot || hz <= 0)
        return std::nullopt;
    return ProcessRecord{pid, stat->ppid, *uid, startMicros(*boot, stat->startTicks, std::uint64_t(hz))};
}

namespace {

// The short name of a comm or stat text: without trailing newlines; none
// when empty.
std::optional<std::string> shortName(std::string_view text) {
    // comm ends in a newline and the stat name does not; both pass through here.
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // A program may name itself with any bytes.
    return toValidUtf8(text);
}

// The state and start time of the processes read in this thread's StatScope.
thread_local std::unordered_map<std::int32_t, std::optional<ProcessStat>>* scopeStats = nullptr;

// One stat read gives state, start time and name, so the three come from the same moment and the
// same process.
std::optional<ProcessStat> readProcessStat(std::int32_t pid) {
    const auto text = readFile(procPath(pid, "stat"));
    const auto state = text ? parseState(*text) : std::nullopt;
    const auto stat = text ? parseStat(*text) : std::nullopt;
    const auto boot = bootTime();
    const long hz = sysconf(_SC_CLK_TCK);
    if (!state || !stat || !boot || hz <= 0)
        return std::nullopt;
    return ProcessStat{*state, startMicros(*boot, stat->startTicks, std::uint64_t(hz)),
                       shortName(stat->comm)};
}

} // namespace

// Only the first scope on a thread installs its map; nested scopes share it and leave the pointer
// alone when they end.
StatScope::StatScope() : outermost_(scopeStats == nullptr) {
    if (outermost_)
        scopeStats = &stats_;
}

// Clearing here, as the outermost scope's map goes away, keeps the pointer from outliving it, so
// scopes must end in reverse order of creation.
StatScope::~StatScope() {
    if (outermost_)
        scopeStats = nullptr;
}

std::optional<ProcessStat> processStat(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    if (!scopeStats)
        return readProcessStat(pid);
    // A failed read is stored too, so a pid that was gone stays absent for the rest of the scope
    // without being read again.
    auto [entry, added] = scopeStats->try_emplace(pid);
    if (added)
        entry->second = readProcessStat(pid);
    return entry->second;
}

std::optional<std::uint64_t> startMicros(std::int32_t pid) {
    const auto stat = processStat(pid);
    if (!stat)
        return std::nullopt;
    return stat->startMicros;
}

// Reads stat directly even inside a StatScope, as the cached reading holds no session.
std::optional<std::int32_t> sessionId(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    auto statText = readFile(procPath(pid, "stat"));
    auto stat = statText ? parseStat(*statText) : std::nullopt;
    if (!stat)
        return std::nullopt;
    return stat->session;
}

std::optional<std::string> executablePath(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    std::string link = procPath(pid, "exe");
    // readlink adds no NUL and does not report cutting a path short, so a result filling all 4096
    // bytes is refused.
    std::vector<char> buffer(4096, '\0');
    ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0)
        logFailure("reading the link", link, errno);
    // A failure is logged, while an empty or overlong result quietly gives none.
    if (n <= 0 || std::size_t(n) >= buffer.size())
        return std::nullopt;
    // Records carry text: a path that is not UTF-8 gets U+FFFD in place of
    // its stray bytes, here, so that every reader sees the same path.
    std::string path = toValidUtf8(std::string_view(buffer.data(), std::size_t(n)));
    // The kernel marks a replaced or removed executable; the path it ran from
    // is what bundles and identities need.
    constexpr std::string_view deleted = " (deleted)";
    // The size test leaves a path that is only " (deleted)" unchanged.
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<std::string> name(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    // The stat file gives the same name as comm, without comm's newline.
    if (scopeStats) {
        const auto read = processStat(pid);
        return read ? read->name : std::nullopt;
    }
    // Without a scope, comm is read on its own, uncached.
    const auto text = readFile(procPath(pid, "comm"));
    return text ? shortName(*text) : std::nullopt;
}

std::vector<std::string> commandLine(std::int32_t pid) {
    if (pid <= 0)
        return {};
    auto text = readFile(procPath(pid, "cmdline"));
    return text ? parseCommandLine(*text) : std::vector<std::string>{};
}

// Arguments end in NUL bytes: "a\0\0b\0" gives "a", "" and "b"; an empty text gives none, and a
// last argument without NUL is still kept.
std::vector<std::string> parseCommandLine(std::string_view cmdline) {
    std::vector<std::string> arguments;
    while (!cmdline.empty()) {
        const auto end = cmdline.find('\0');
        arguments.push_back(toValidUtf8(cmdline.substr(0, end)));
        cmdline = end == std::string_view::npos ? std::string_view() : cmdline.substr(end + 1);
    }
    return arguments;
}

std::optional<std::uint64_t> residentBytes() {
    auto text = readFile("/proc/self/statm");
    if (!text)
        return std::nullopt;
    auto pages = parseResidentPages(*text);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (!pages || pageSize <= 0)
        return std::nullopt;
    // Resident pages times the page size: 250 pages of 4096 bytes give 1024000.
    return *pages * std::uint64_t(pageSize);
}

std::optional<char> state(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    auto text = readFile(procPath(pid, "stat"));
    return text ? parseState(*text) : std::nullopt;
}

bool isZombie(std::int32_t pid) {
    // Inside a StatScope the first reading decides, so a process seen running earlier in the scope
    // is not reported a zombie later in it; a non-positive pid is never one.
    if (scopeStats) {
        const auto stat = processStat(pid);
        return stat && stat->state == 'Z';
    }
    return state(pid) == 'Z';
}

std::optional<std::uint64_t> parseSocketLink(std::string_view link) {
    // For example "socket:[12345]" gives 12345, while "pipe:[7]" and "socket:[]" give none.
    constexpr std::string_view prefix = "socket:[";
    if (!link.starts_with(prefix) || !link.ends_with("]"))
        return std::nullopt;
    return parseNumber<std::uint64_t>(link.substr(prefix.size(), link.size() - prefix.size() - 1));
}

namespace {

// The socket descriptors of an open /proc/<pid>/fd.
std::vector<SocketDescriptor> socketDescriptorsIn(const UniqueFd& folder) {
    std::vector<SocketDescriptor> sockets;
    // fdopendir takes the descriptor it gets and closedir closes it, so it gets a duplicate and
    // folder stays open for readlinkat; a failed dup gives no listing.
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (!listing)
        return sockets;
    while (const dirent* entry = ::readdir(listing)) {
        // Skips "." and ".."; the other names are descriptor numbers.
        if (entry->d_name[0] == '.')
            continue;
        const auto fd = parseNumber<int>(entry->d_name);
        char target[64];
        // Descriptors closed meanwhile, and links longer than a socket's, are no sockets.
        const ssize_t length = ::readlinkat(folder.get(), entry->d_name, target, sizeof target);
        // A 64-byte buffer fits any socket link; a full one may be cut short and is skipped.
        if (!fd || length <= 0 || std::size_t(length) >= sizeof target)
            continue;
        if (auto inode = parseSocketLink(std::string_view(target, std::size_t(length))))
            sockets.push_back({*fd, *inode});
    }
    ::closedir(listing);
    return sockets;
}

std::vector<std::uint64_t> socketInodesIn(const UniqueFd& folder) {
    std::vector<std::uint64_t> inodes;
    for (const SocketDescriptor& socket : socketDescriptorsIn(folder))
        inodes.push_back(socket.inode);
    return inodes;
}

std::optional<UniqueFd> openDescriptors(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::string folder = procPath(pid, "fd");
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        logFailure("opening", folder, errno);
        return std::nullopt;
    }
    return fd;
}

} // namespace

std::optional<std::vector<std::uint64_t>> socketInodes(std::int32_t pid) {
    const auto fd = openDescriptors(pid);
    if (!fd)
        return std::nullopt;
    return socketInodesIn(*fd);
}

std::optional<std::vector<SocketDescriptor>> socketDescriptors(std::int32_t pid) {
    const auto fd = openDescriptors(pid);
    if (!fd)
        return std::nullopt;
    return socketDescriptorsIn(*fd);
}

// One readlink checks a single descriptor, where socketDescriptors reads the whole folder.
std::optional<std::uint64_t> socketInodeAt(std::int32_t pid, int fd) {
    if (pid <= 0 || fd < 0)
        return std::nullopt;
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[64];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target)
        return std::nullopt;
    return parseSocketLink(std::string_view(target, std::size_t(length)));
}

std::vector<ProcessSockets> allSockets() {
    std::vector<ProcessSockets> processes;
    const UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Duplicated for the same reason as in socketDescriptorsIn: proc stays open for the openat
    // calls below.
    DIR* listing = proc.valid() ? ::fdopendir(::dup(proc.get())) : nullptr;
    if (!listing)
        return processes;
    while (const dirent* entry = ::readdir(listing)) {
        const auto pid = parseNumber<std::int32_t>(entry->d_name);
        if (!pid || *pid <= 0)
            continue;
        // Quietly: most processes of other users cannot be read, and one
        // may end at any point. Only a process whose descriptors can be
        // read needs its parent.
        const std::string name = entry->d_name;
        // A process whose fd folder cannot be opened stays listed with parent 0 and no socket
        // list.
        ProcessSockets process{*pid, 0, std::nullopt};
        const UniqueFd fds(::openat(proc.get(), (name + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.valid()) {
            const UniqueFd stat(::openat(proc.get(), (name + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
            char text[1024];
            const ssize_t length = stat.valid() ? ::read(stat.get(), text, sizeof text) : -1;
            const auto fields =
                length > 0 ? parseStat(std::string_view(text, std::size_t(length))) : std::nullopt;
            // A process whose fd folder opened but whose stat does not read or parse is left out
            // entirely, not listed as unreadable.
            if (!fields)
                continue;
            process.ppid = fields->ppid;
            process.sockets = socketInodesIn(fds);
        }
        processes.push_back(std::move(process));
    }
    ::closedir(listing);
    return processes;
}

std::optional<bool> sharesNetwork(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    struct stat ours {};
    struct stat theirs {};
    if (::stat("/proc/self/ns/net", &ours) != 0 || ::stat(procPath(pid, "ns/net").c_str(), &theirs) != 0)
        return std::nullopt;
    // Two processes share a network namespace exactly when their ns/net links lead to the same
    // device and inode.
    return ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
}

} // namespace ProcFs

namespace UserDatabase {

std::optional<std::string> userName(std::uint32_t uid) {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // Starts at the size the system suggests, or 1024 bytes, and doubles on ERANGE below 1 MiB; an
    // ERANGE at that size gives none.
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int error = getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A uid without an entry gives none, as does any other error.
        if (error != 0 || !found || !found->pw_name)
            return std::nullopt;
        return toValidUtf8(found->pw_name);
    }
}

} // namespace UserDatabase

} // namespace paneprobe
