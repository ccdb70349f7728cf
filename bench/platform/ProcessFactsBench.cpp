// Owner lookups run on every inspection refresh (up to four times a second):
// the cached path must stay far cheaper than a gather.
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowOwner.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/process/ProcFs.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneprobe {
namespace {

// Child processes that live for the benchmark's run.
class Sleepers {
  public:
    explicit Sleepers(int count) {
        char program[] = "/bin/sleep";
        char seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~Sleepers() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::vector<pid_t>& pids() const { return pids_; }

  private:
    std::vector<pid_t> pids_;
};

std::vector<WindowInfo> windowsOf(const std::vector<pid_t>& pids, int perProcess) {
    std::vector<WindowInfo> windows;
    for (pid_t pid : pids) {
        for (int i = 0; i < perProcess; ++i) {
            WindowInfo w;
            w.ownerPID = pid;
            w.ownerName = "sleep";
            windows.push_back(w);
        }
    }
    return windows;
}

void BM_OwnersCached(benchmark::State& state) {
    Sleepers sleepers(int(state.range(0)));
    auto windows = windowsOf(sleepers.pids(), 4);
    OwnerDirectory directory;
    directory.owners(windows);
    for (auto _ : state)
        benchmark::DoNotOptimize(directory.owners(windows));
    state.counters["windows"] = double(windows.size());
}
BENCHMARK(BM_OwnersCached)->Arg(10)->Arg(40);

void BM_OwnersGathered(benchmark::State& state) {
    Sleepers sleepers(int(state.range(0)));
    auto windows = windowsOf(sleepers.pids(), 4);
    for (auto _ : state) {
        OwnerDirectory directory;
        benchmark::DoNotOptimize(directory.owners(windows));
    }
    state.counters["windows"] = double(windows.size());
}
BENCHMARK(BM_OwnersGathered)->Arg(10)->Arg(40);

void BM_ProcessRecord(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcFs::record(getpid()));
}
BENCHMARK(BM_ProcessRecord);

void BM_ProcessDetails(benchmark::State& state) {
    Sleepers sleepers(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessMetadataService::details(sleepers.pids().front(), std::nullopt));
}
BENCHMARK(BM_ProcessDetails);

// The check before a process action and on a detail's load: for a pid the
// server reports, its clients counted against the connections held alone
// (every readable process's descriptors and the process tree are read, so
// the cost grows with the user's processes); a claimed one is refused at
// once.
void BM_WindowConnectionCheck(benchmark::State& state) {
    XConnection& connection = XConnection::shared();
    Sleepers sleepers(int(state.range(1)));
    ProcessDetails details;
    details.pid = ::getpid();
    details.name = "bench";
    // A resource of our own connection, or of no client at all.
    details.window = state.range(0) == 0 ? connection.resourceIdBase() : connection.resourceIdMask();
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowOwner::connectionReason(details, connection));
    state.counters["processes"] = double(ProcFs::allSockets().size());
}
BENCHMARK(BM_WindowConnectionCheck)
    ->ArgNames({"claimed", "sleepers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 200});

// The installed entries of this machine, scanned once and then cached.
void BM_DesktopEntryForExecutable(benchmark::State& state) {
    DesktopEntries::all();
    for (auto _ : state)
        benchmark::DoNotOptimize(DesktopEntries::forExecutable("/usr/bin/no-such-program"));
    state.counters["entries"] = double(DesktopEntries::all().size());
}
BENCHMARK(BM_DesktopEntryForExecutable);

// A scan of the installed entries: the index is built again whenever the
// folders change (here, XDG_DATA_HOME switched between two empty folders).
void BM_DesktopEntryScan(benchmark::State& state) {
    const char* home = std::getenv("HOME");
    const std::string base = std::string(home ? home : "/tmp") + "/.paneprobe-bench-data-";
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    int turn = 0;
    for (auto _ : state) {
        ::setenv("XDG_DATA_HOME", (base + std::to_string(turn++ % 2)).c_str(), 1);
        benchmark::DoNotOptimize(DesktopEntries::generation());
    }
    if (saved.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    state.counters["entries"] = double(DesktopEntries::all().size());
}
BENCHMARK(BM_DesktopEntryScan)->Unit(benchmark::kMillisecond);

// The entries of a running process, as its record looks them up.
void BM_DesktopEntriesOfProcess(benchmark::State& state) {
    DesktopEntries::all();
    const std::vector<std::string> arguments{"xterm"};
    for (auto _ : state)
        benchmark::DoNotOptimize(DesktopEntries::ofProcess("/usr/bin/xterm", arguments));
}
BENCHMARK(BM_DesktopEntriesOfProcess);

} // namespace
} // namespace paneprobe
