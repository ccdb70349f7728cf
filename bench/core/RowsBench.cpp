/*
 * Times building table rows from a synthetic snapshot of 200, 1,000 and 3,000 windows, and
 * searching 1,000 built rows with a text query. snapshot draws bounds from an mt19937 with a fixed
 * seed and sets every other field from the window's index, so every run sees the same windows.
 * BM_FilterTextQuery builds its rows once before the loop, so only the filter is timed.
 */
#include "core/WindowRowBuilder.h"
#include "core/WindowSearch.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace paneprobe;

namespace {

// A crowded desktop: two displays, windows of 60 processes, a tenth off
// screen, a few desktop-level, a fifth of the titles with accents.
struct Snapshot {
    std::vector<WindowInfo> windows;
    std::unordered_map<std::int32_t, WindowRowBuilder::OwnerInfo> owners;
    std::vector<DisplayInfo> displays{{1, "Main", Rect(0, 0, 1920, 1080), 1.0, true},
                                      {2, "Side", Rect(1920, 0, 2560, 1440), 2.0, false}};
};

Snapshot snapshot(std::size_t count) {
    Snapshot s;
    std::mt19937 random(42);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Sixty owners, pids 1000 to 1059; every fifth name carries an accent.
    for (std::int32_t pid = 1000; pid < 1060; ++pid) {
        std::string name = pid % 5 == 0 ? "Pr\u00E9visualisation " + std::to_string(pid)
                                        : "Application " + std::to_string(pid);
        s.owners.emplace(pid,
                         WindowRowBuilder::OwnerInfo{name, "org.example.app" + std::to_string(pid),
                                                     "/usr/lib/app" + std::to_string(pid) + "/bin/app",
                                                     OwnerTraits{pid % 17 == 0, pid % 7 == 0}, std::nullopt});
    }
    for (std::size_t i = 0; i < count; ++i) {
        WindowInfo w;
        w.id = static_cast<std::uint32_t>(0x1000000 + i);
        w.ownerPID = static_cast<std::int32_t>(1000 + i % 70); // some pids have no owner entry
        w.ownerName = "app" + std::to_string(w.ownerPID);
        w.title =
            i % 5 == 0 ? "Caf\u00E9 r\u00E9sum\u00E9 " + std::to_string(i) : "Document " + std::to_string(i);
        // Bounds may start left of 0 or reach past both displays, which together span 0 to 4480,
        // and are rounded to whole pixels.
        w.bounds = Rect(std::round(uniform(-100, 4300)), std::round(uniform(0, 1300)),
                        std::round(uniform(1, 1200)), std::round(uniform(1, 900)));
        // The every-50th desktop rule is checked first: window 450 is desktop level, while window
        // 9 is level 3.
        w.layer = i % 50 == 0 ? WindowLevel::desktop : (i % 9 == 0 ? 3 : 0);
        w.alpha = i % 23 == 0 ? 0 : 1;
        // Window 0 is transparent, off screen and desktop level all at once, since 0 meets every
        // modulo rule.
        w.isOnScreen = i % 10 != 0;
        w.stackIndex = static_cast<std::int64_t>(i);
        s.windows.push_back(std::move(w));
    }
    return s;
}

void BM_Rows(benchmark::State& state) {
    Snapshot s = snapshot(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WindowRowBuilder::rows(s.windows, s.owners, s.displays));
    }
}
BENCHMARK(BM_Rows)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_FilterTextQuery(benchmark::State& state) {
    Snapshot s = snapshot(static_cast<std::size_t>(state.range(0)));
    const auto rows = WindowRowBuilder::rows(s.windows, s.owners, s.displays);
    // Matches few rows, so most rows have every text searched.
    for (auto _ : state) {
        // The query is upper case and unaccented, and it starts with a space; no title is written
        // that way.
        benchmark::DoNotOptimize(WindowSearch::filter(rows, WindowListFilter::all, " RESUME 99", true));
    }
}
BENCHMARK(BM_FilterTextQuery)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
