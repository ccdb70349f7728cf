/*
 * Times candidate ranking and duplicate counting over synthetic desktops of 50, 200 and 1,000
 * windows. makeSnapshot draws every window from an Lcg seeded by the count, so each size always
 * yields the same windows and owners, and the snapshot is built before timing starts. BM_Rank
 * cycles through six fixed points over both displays and reports the mean number of candidates per
 * call.
 */
#include "core/CandidateRanker.h"
#include "core/DuplicateDetector.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <unordered_map>
#include <vector>

using namespace paneprobe;

namespace {

// A small deterministic generator, so every run ranks the same snapshot.
class Lcg {
  public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits of the state (a shift of 33), so values lie in [0, 2^31), and
        // uniform's division by 2^31 maps them into [low, high).
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    double uniform(double low, double high) { return low + (high - low) * (next() / 2147483648.0); }
    bool chance(double p) { return uniform(0, 1) < p; }

  private:
    std::uint64_t state_;
};

const std::vector<DisplayInfo> displays{
    DisplayInfo{.id = 1, .name = "Main", .frame = Rect(0, 0, 1920, 1080), .scale = 2, .isPrimary = true},
    DisplayInfo{.id = 2, .name = "Side", .frame = Rect(1920, 0, 2560, 1440), .scale = 1, .isPrimary = false}};

struct Snapshot {
    std::vector<WindowInfo> windows;
    std::unordered_map<std::int32_t, OwnerTraits> owners;
};

// A desktop as a busy session shows it: front to back, menus and panels,
// application windows of many sizes (some stacked twins, some translucent),
// full-screen overlays, and the desktop at the back.
Snapshot makeSnapshot(std::size_t count) {
    // The seed depends on the count, so the 200-window snapshot is not a prefix of the
    // 1,000-window one.
    Lcg rng(count * 7919 + 1);
    Snapshot s;
    for (std::int32_t pid = 100; pid < 140; ++pid) {
        // Owners for pids 100 to 139, the range every window's pid is drawn from or copied within,
        // so each window has an entry.
        s.owners[pid] = OwnerTraits{pid < 105, pid % 7 == 0};
    }
    for (std::size_t i = 0; i < count; ++i) {
        WindowInfo w;
        w.id = static_cast<std::uint32_t>(1000 + i);
        w.ownerPID = 100 + static_cast<std::int32_t>(rng.next() % 40);
        w.ownerName = "App " + std::to_string(w.ownerPID);
        w.isOnScreen = !rng.chance(0.2);
        // Stack index follows insertion order: window 0 is frontmost, and the desktop, pushed
        // last, is at the back.
        w.stackIndex = static_cast<std::int64_t>(i);
        const DisplayInfo& d = displays[rng.next() % displays.size()];
        double kind = rng.uniform(0, 1);
        // The last window always covers its display's frame at desktop level; with a count of 1 it
        // is the only window.
        if (i + 1 == count) {
            w.bounds = d.frame;
            w.layer = WindowLevel::desktop;
        } else if (kind < 0.08) {
            w.bounds = Rect(d.frame.minX(), d.frame.minY(), d.frame.width(), 24);
            w.layer = WindowLevel::mainMenu;
        } else if (kind < 0.2) {
            w.bounds = Rect(d.frame.minX() + rng.uniform(0, d.frame.width() - 300), rng.uniform(0, 900),
                            rng.uniform(80, 300), rng.uniform(20, 400));
            w.layer = rng.chance(0.5) ? WindowLevel::popUpMenu : WindowLevel::floating;
        } else if (kind < 0.25) {
            w.bounds = d.frame;
            w.layer = rng.chance(0.5) ? WindowLevel::overlay : 0;
            w.alpha = rng.chance(0.5) ? 0 : 0.05;
        } else {
            // The remaining windows (about 75%) fit inside their display: on Main, a width of 1000
            // leaves x in [0, 920).
            double width = rng.uniform(200, d.frame.width() * 0.9);
            double height = rng.uniform(150, d.frame.height() * 0.9);
            w.bounds = Rect(d.frame.minX() + rng.uniform(0, d.frame.width() - width),
                            d.frame.minY() + rng.uniform(0, d.frame.height() - height), width, height);
            w.title = "Document " + std::to_string(i);
            // One in ten copies the bounds and owner of the window just pushed, whatever its kind,
            // so DuplicateDetector has twins to find.
            if (rng.chance(0.1) && !s.windows.empty()) {
                // A twin of the window just in front.
                w.bounds = s.windows.back().bounds;
                w.ownerPID = s.windows.back().ownerPID;
            }
        }
        s.windows.push_back(std::move(w));
    }
    return s;
}

// {2600, 700} and {3800, 1200} fall on Side, {100, 12} falls in the 24-pixel strip of Main's menu
// bars, and the rest fall on Main.
const std::vector<Point> points{{960, 540}, {400, 300}, {1500, 800}, {2600, 700}, {3800, 1200}, {100, 12}};

void BM_Rank(benchmark::State& state) {
    Snapshot s = makeSnapshot(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    std::size_t candidates = 0;
    for (auto _ : state) {
        CandidateResult result =
            CandidateRanker::rank(s.windows, points[i % points.size()], displays, s.owners,
                                  CandidateFilter{false, false, false}, RankingPreference::balanced);
        candidates += result.candidates.size();
        benchmark::DoNotOptimize(result);
        ++i;
    }
    state.counters["candidates"] =
        benchmark::Counter(static_cast<double>(candidates) / static_cast<double>(i));
}
BENCHMARK(BM_Rank)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DuplicateCounts(benchmark::State& state) {
    Snapshot s = makeSnapshot(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto counts = DuplicateDetector::duplicateCounts(s.windows);
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_DuplicateCounts)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
