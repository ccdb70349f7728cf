#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace paneprobe {

// What the kernel tells about one process: the stand-in for the BSD process
// record. It exists when /proc/<pid>/stat and /proc/<pid>/status can be read.
struct ProcessRecord {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    // The owning user: the effective user id, or root when any of its user
    // ids is root (parseOwnerUid).
    std::uint32_t uid = 0;
    // Start time in microseconds since 1970.
    std::uint64_t startMicros = 0;
};

// Process facts read from /proc. Every reader answers absent when the process
// is gone or its file cannot be read; safe to call from any thread.
namespace ProcFs {

std::optional<ProcessRecord> record(std::int32_t pid);
// The start time alone (one file read instead of two), for lookups that
// only check whether a pid still names the same process.
std::optional<std::uint64_t> startMicros(std::int32_t pid);
// Target of /proc/<pid>/exe (readable for one's own processes only).
std::optional<std::string> executablePath(std::int32_t pid);
// The session id (field 6 of stat).
std::optional<std::int32_t> sessionId(std::int32_t pid);
// The short name from /proc/<pid>/comm.
std::optional<std::string> name(std::int32_t pid);
// The arguments the process was started with (/proc/<pid>/cmdline), its
// program first; empty when they cannot be read (or it has exited).
std::vector<std::string> commandLine(std::int32_t pid);
// Resident memory of this process in bytes (/proc/self/statm).
std::optional<std::uint64_t> residentBytes();
// The run state (field 3 of stat): 'R', 'S', 'D', 'Z', …
std::optional<char> state(std::int32_t pid);
// The process has exited but its parent has not collected it yet. It still
// holds its pid and answers kill(pid, 0), yet nothing of it runs any more.
bool isZombie(std::int32_t pid);
// The run state, the start time and the short name from one read of stat.
struct ProcessStat {
    char state = 0;
    std::uint64_t startMicros = 0;
    // As name() gives it; none when empty.
    std::optional<std::string> name;
};
std::optional<ProcessStat> processStat(std::int32_t pid);
// While one lives on a thread, that thread's reads of a process's start time,
// run state and short name (startMicros, processStat, isZombie, name) read its stat
// file once, at the first of them: one refresh sees one answer per pid.
// Scopes nest; the outermost one counts.
class StatScope {
  public:
    StatScope();
    ~StatScope();
    StatScope(const StatScope&) = delete;
    StatScope& operator=(const StatScope&) = delete;

  private:
    // The answers of the outermost scope.
    std::unordered_map<std::int32_t, std::optional<ProcessStat>> stats_;
    bool outermost_ = false;
};

// The socket inodes among the open descriptors of a process (the
// "socket:[<inode>]" links of /proc/<pid>/fd); absent when the folder cannot
// be read (another user's process, or gone).
std::optional<std::vector<std::uint64_t>> socketInodes(std::int32_t pid);
// One socket among the open descriptors of a process.
struct SocketDescriptor {
    int fd = 0;
    std::uint64_t inode = 0;
};
// The same with each socket's descriptor number.
std::optional<std::vector<SocketDescriptor>> socketDescriptors(std::int32_t pid);
// The socket inode of one descriptor of a process; absent when that is no
// socket, is closed, or cannot be read.
std::optional<std::uint64_t> socketInodeAt(std::int32_t pid, int fd);
// One process of a scan of /proc: when its descriptors can be read (our own
// processes), its parent and its socket inodes.
struct ProcessSockets {
    std::int32_t pid = 0;
    // 0 when its descriptors cannot be read.
    std::int32_t ppid = 0;
    std::optional<std::vector<std::uint64_t>> sockets;
};
// Every process /proc lists, read now.
std::vector<ProcessSockets> allSockets();
// Whether the process is in this process's network namespace; absent when
// that cannot be read (another user's process, or gone).
std::optional<bool> sharesNetwork(std::int32_t pid);

// Parsers over the files' text, kept apart from the reads so that tests can
// feed them made-up contents.
struct StatFields {
    std::string comm;
    std::int32_t ppid = 0;
    // Field 6: the session id.
    std::int32_t session = 0;
    // Field 22: start time in clock ticks after boot.
    std::uint64_t startTicks = 0;
};
std::optional<StatFields> parseStat(std::string_view text);
// The state letter of a stat text; the name before it may hold blanks and
// parentheses.
std::optional<char> parseState(std::string_view stat);
// The owning user of a "Uid:" line (real, effective, saved, file-system
// ids): the effective user id, but 0 when any of the ids is 0.
std::optional<std::uint32_t> parseOwnerUid(std::string_view status);
// The "btime" line of /proc/stat: boot time in seconds since 1970.
std::optional<std::uint64_t> parseBootTime(std::string_view procStat);
// Resident pages (second field) of a statm text.
std::optional<std::uint64_t> parseResidentPages(std::string_view statm);
// The arguments of a cmdline text: each ends with a NUL byte.
std::vector<std::string> parseCommandLine(std::string_view cmdline);
// The inode of a descriptor link that names a socket ("socket:[123]").
std::optional<std::uint64_t> parseSocketLink(std::string_view link);
std::uint64_t startMicros(std::uint64_t bootSeconds, std::uint64_t startTicks, std::uint64_t ticksPerSecond);

} // namespace ProcFs

namespace UserDatabase {
// The login name of a user id; absent when the user database has no entry.
std::optional<std::string> userName(std::uint32_t uid);
} // namespace UserDatabase

} // namespace paneprobe
