// The window-list read and the click chain against a floor, in one X
// session: with 200, 1,000 and 3,000 windows of several other processes, each
// round times, one after another,
// - the floor: one GetGeometry per listed window, pipelined, and one wait
//   for the server's answer, on a connection of its own;
// - the on-screen enumeration (read, parse, drop this process's windows);
// - the warm click chain (enumeration, owners, ranking, rows) with every
//   owner known, and ranking on its own right after it;
// - the cold click chain: the first click of a fresh process (run as a child
//   of this one, timed inside it once its X connection is up).
// It prints the medians with their ratios to the floor, and the resident
// memory before and after 5,000 reads. A measurement, not a test: nothing
// is asserted.
//   paneprobe-click-bench [--sizes 200,1000,3000] [--rounds N] [--owners K] [--reads N]
// For profilers (perf, strace, callgrind), one kind of work alone in a loop,
// with the first size's windows:
//   paneprobe-click-bench --loop enumeration|warm|ranking|cooled-ranking --times N [--sizes S] [--owners K]
#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/WindowEnumerationService.h"
#include "core/CandidateRanker.h"
#include "core/WindowRowBuilder.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/XConnection.h"
#include "tests/support/XTestClient.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneprobe {
namespace {

using Clock = std::chrono::steady_clock;

// The helpers tile their windows from the top-left corner, so every helper
// has a window here: the ranking has candidates from each process.
constexpr Point kPoint{60, 45};

volatile char benchmarkSink = 0;

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct ChainTimes {
    double total = 0;
    double enumeration = 0;
    double owners = 0;
    double ranking = 0;
};

// The work of one click: the on-screen list, its owners, the ranking at a
// point and the rows.
ChainTimes clickChain(OwnerDirectory& directory) {
    ChainTimes times;
    const auto start = Clock::now();
    const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
    times.enumeration = microsSince(start);
    const auto ownersStart = Clock::now();
    const auto owners = directory.owners(windows);
    times.owners = microsSince(ownersStart);
    const auto displays = DisplayService::displays();
    std::unordered_map<std::int32_t, OwnerTraits> traits;
    for (const auto& [pid, info] : owners) {
        traits.emplace(pid, info.traits);
    }
    const auto ranking = Clock::now();
    const auto result = CandidateRanker::rank(
        windows, kPoint, displays, traits, CandidateFilter{false, false, false}, RankingPreference::balanced);
    times.ranking = microsSince(ranking);
    const auto rows = WindowRowBuilder::rows(windows, owners, displays);
    times.total = microsSince(start);
    if (result.candidates.size() > windows.size() || rows.size() != windows.size()) {
        std::fprintf(stderr, "inconsistent chain\n");
    }
    return times;
}

// One GetGeometry per window, pipelined, then one round trip.
double floorRead(XConnection& connection, const std::vector<std::uint32_t>& ids) {
    xcb_connection_t* c = connection.connection();
    const auto start = Clock::now();
    std::vector<xcb_get_geometry_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        cookies.push_back(xcb_get_geometry(c, id));
    }
    // The round trip: once its reply is in, every reply before it is too.
    XReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::size_t answered = 0;
    for (const auto& cookie : cookies) {
        XReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, cookie, nullptr));
        answered += reply != nullptr;
    }
    const double took = microsSince(start);
    if (answered == 0 && !ids.empty()) {
        std::fprintf(stderr, "the floor read got no replies\n");
    }
    return took;
}

// The cold chain in a fresh process: this program with --cold-chain.
ChainTimes coldChain(const char* self) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--cold-chain"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned == 0) {
        ::waitpid(pid, nullptr, 0);
    }
    ChainTimes times;
    std::sscanf(output.c_str(), "%lf %lf %lf %lf", &times.total, &times.enumeration, &times.owners,
                &times.ranking);
    return times;
}

std::vector<int> parseSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* p = text; *p;) {
        sizes.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p) {
            break;
        }
        ++p;
    }
    return sizes;
}

void printRow(const char* label, double value, double floor) {
    std::printf("  %-34s median %9.3f ms   %6.1f x floor\n", label, value / 1000,
                floor > 0 ? value / floor : 0.0);
}

// Windows of several other processes, as on a desktop; empty when a helper
// did not show its windows.
std::vector<std::unique_ptr<test::ForeignWindows>> showWindows(int size, int owners) {
    std::vector<std::unique_ptr<test::ForeignWindows>> helpers;
    for (int k = 0; k < owners; ++k) {
        const int count = size / owners + (k < size % owners ? 1 : 0);
        if (count > 0) {
            helpers.push_back(std::make_unique<test::ForeignWindows>(count, "Bench window"));
            if (!helpers.back()->ready()) {
                std::fprintf(stderr, "a helper process did not show its windows\n");
                return {};
            }
        }
    }
    return helpers;
}

// Evicts the first and second level caches (and some of the third), as the
// event loop's other work does between two ticks of an inspection.
void coolCaches() {
    static std::vector<char> sweep(8 << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64) {
        sweep[i] = static_cast<char>(sweep[i] + 1);
    }
    benchmarkSink = sweep[sweep.size() / 2];
}

// Ranking on its own, times over: in a tight loop (hot caches), or as an
// inspection's tick meets it: after other work cooled the caches and a wait
// for the X server (the tick asks for the pointer right before it ranks).
std::vector<double> rankingRuns(const std::vector<WindowInfo>& windows, OwnerDirectory& directory, int times,
                                bool cool = false) {
    const auto displays = DisplayService::displays();
    const auto owners = directory.owners(windows);
    std::unordered_map<std::int32_t, OwnerTraits> traits;
    for (const auto& [pid, info] : owners) {
        traits.emplace(pid, info.traits);
    }
    std::vector<double> runs;
    for (int k = 0; k < times; ++k) {
        if (cool) {
            coolCaches();
            benchmarkSink = static_cast<char>(DisplayService::mouseLocation().x);
        }
        const auto start = Clock::now();
        const auto result =
            CandidateRanker::rank(windows, kPoint, displays, traits, CandidateFilter{false, false, false},
                                  RankingPreference::balanced);
        runs.push_back(microsSince(start));
        if (result.candidates.size() > windows.size()) {
            std::fprintf(stderr, "inconsistent ranking\n");
        }
    }
    return runs;
}

int loop(const std::string& kind, int times, int size, int owners) {
    const auto helpers = showWindows(size, owners);
    if (helpers.empty()) {
        return 1;
    }
    OwnerDirectory& directory = OwnerDirectory::shared();
    clickChain(directory);
    std::vector<double> took;
    const bool ranking = kind == "ranking" || kind == "cooled-ranking";
    if (ranking) {
        const auto windows =
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        took = rankingRuns(windows, directory, times, kind == "cooled-ranking");
    }
    for (int i = 0; i < times && !ranking; ++i) {
        const auto start = Clock::now();
        if (kind == "warm") {
            clickChain(directory);
        } else {
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        }
        took.push_back(microsSince(start));
    }
    std::printf("%s with %d windows: median %.3f ms over %d runs\n", kind.c_str(), size, median(took) / 1000,
                times);
    return 0;
}

int run(int argc, char** argv) {
    std::vector<int> sizes{200, 1000, 3000};
    int rounds = 0;
    int ownersPerSize = 10;
    int reads = 5000;
    std::string loopKind;
    int times = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes")) {
            sizes = parseSizes(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--rounds")) {
            rounds = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--owners")) {
            ownersPerSize = std::max(1, std::atoi(argv[i + 1]));
        } else if (!std::strcmp(argv[i], "--reads")) {
            reads = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--loop")) {
            loopKind = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--times")) {
            times = std::atoi(argv[i + 1]);
        }
    }
    XConnection& shared = XConnection::shared();
    auto floorConnection = XConnection::open();
    if (!shared.isConnected() || !floorConnection->isConnected()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    if (!loopKind.empty()) {
        return loop(loopKind, times, sizes.empty() ? 50 : sizes.front(), ownersPerSize);
    }
    OwnerDirectory& directory = OwnerDirectory::shared();
    for (const int size : sizes) {
        const auto helpers = showWindows(size, ownersPerSize);
        if (helpers.empty()) {
            return 1;
        }
        const auto listed =
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        std::vector<std::uint32_t> ids;
        for (const WindowInfo& window : listed) {
            ids.push_back(window.id);
        }
        clickChain(directory); // owners known from here on: the warm chain
        const int roundsHere = rounds > 0 ? rounds : (size >= 1000 ? 15 : 31);
        std::vector<double> floor, enumeration, warm, rankingInChain, rankingAlone, rankingCool, cold;
        // Where each chain goes: its enumeration and its owners.
        std::vector<double> warmRead, warmOwners, coldRead, coldOwners, coldRanking;
        for (int round = 0; round < roundsHere; ++round) {
            floor.push_back(floorRead(*floorConnection, ids));
            auto start = Clock::now();
            const auto windows =
                WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
            enumeration.push_back(microsSince(start));
            const ChainTimes chain = clickChain(directory);
            warm.push_back(chain.total);
            warmRead.push_back(chain.enumeration);
            warmOwners.push_back(chain.owners);
            rankingInChain.push_back(chain.ranking);
            // Ranking alone: the same work in a tight loop, its median run.
            rankingAlone.push_back(median(rankingRuns(windows, directory, 21)));
            rankingCool.push_back(median(rankingRuns(windows, directory, 5, true)));
            const ChainTimes first = coldChain(argv[0]);
            cold.push_back(first.total);
            coldRead.push_back(first.enumeration);
            coldOwners.push_back(first.owners);
            coldRanking.push_back(first.ranking);
        }
        const double floorMedian = median(floor);
        std::printf("== %d windows of %zu other processes (%zu listed on screen), %d rounds\n", size,
                    helpers.size(), listed.size(), roundsHere);
        printRow("floor (GetGeometry each + 1 trip)", floorMedian, floorMedian);
        printRow("on-screen enumeration", median(enumeration), floorMedian);
        printRow("click chain, warm", median(warm), floorMedian);
        printRow("click chain, cold (first click)", median(cold), floorMedian);
        std::printf("  cold / warm chain                  %6.2f\n",
                    median(cold) / std::max(1.0, median(warm)));
        std::printf(
            "  of which enumeration %8.3f ms warm, %8.3f ms cold; owners %8.3f ms warm, %8.3f ms cold\n",
            median(warmRead) / 1000, median(coldRead) / 1000, median(warmOwners) / 1000,
            median(coldOwners) / 1000);
        std::printf("  ranking in the first click of a process %8.1f us\n", median(coldRanking));
        std::printf("  ranking in the chain %8.1f us, alone %8.1f us: %5.2f x\n", median(rankingInChain),
                    median(rankingAlone), median(rankingInChain) / std::max(0.001, median(rankingAlone)));
        std::printf("  ranking alone as a tick meets it (caches cooled, after a pointer query) %8.1f us: "
                    "in the chain %5.2f x that\n",
                    median(rankingCool), median(rankingInChain) / std::max(0.001, median(rankingCool)));
        std::fflush(stdout);
    }
    if (reads > 0) {
        test::ForeignWindows helper(50, "Bench window");
        for (int i = 0; i < 50; ++i) {
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        }
        const auto before = ProcFs::residentBytes().value_or(0);
        for (int i = 0; i < reads; ++i) {
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        }
        const auto after = ProcFs::residentBytes().value_or(0);
        std::printf(
            "== resident memory: %.1f MiB before %d reads of 50 windows, %.1f MiB after (%+.1f KiB)\n",
            before / 1048576.0, reads, after / 1048576.0, (double(after) - double(before)) / 1024.0);
    }
    return 0;
}

int coldRun() {
    XConnection::shared();
    OwnerDirectory directory;
    const ChainTimes times = clickChain(directory);
    std::printf("%.3f %.3f %.3f %.3f\n", times.total, times.enumeration, times.owners, times.ranking);
    return 0;
}

} // namespace
} // namespace paneprobe

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "--cold-chain")) {
        return paneprobe::coldRun();
    }
    return paneprobe::run(argc, argv);
}
