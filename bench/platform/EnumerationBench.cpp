// On-screen window enumeration with 50 and 200 windows of another process
// (read, parse, drop this process's windows), and the raw read alone.
#include "app/services/WindowEnumerationService.h"
#include "platform/applications/WindowServer.h"
#include "tests/support/XTestClient.h"

#include <benchmark/benchmark.h>

#include <map>

namespace paneprobe {
namespace {

void BM_OnScreenEnumeration(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // When the helper cannot show count windows, the run is skipped, so that an empty list is
    // never timed.
    if (!test::ForeignWindows::held(count, "Bench window")) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto records =
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        // Only the last read's size is kept, and the windows counter reports it after the loop.
        listed = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["windows"] = static_cast<double>(listed);
}
// Ten repetitions, reported only as their aggregates (mean, median and deviation).
BENCHMARK(BM_OnScreenEnumeration)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_CopyWindowInfoOnScreen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!test::ForeignWindows::held(count, "Bench window")) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    for (auto _ : state) {
        // Only the read is timed: the returned Array is never turned into records, so the gap to
        // BM_OnScreenEnumeration is the parse and the filtering.
        const Array list = WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionOnScreenOnly,
                                                        WindowServer::kCGNullWindowID);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_CopyWindowInfoOnScreen)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace paneprobe
