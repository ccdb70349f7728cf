// On-screen window enumeration with 50 and 200 windows of another process
// (read, parse, drop this process's windows), and the raw read alone.
#include "app/services/WindowEnumerationService.h"
#include "platform/WindowServer.h"
#include "tests/support/XTestClient.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace paneprobe {
namespace {

// The windows of a helper process; asking for another count replaces the
// helper, so each benchmark sees its own count (and the window manager's).
test::ForeignWindows* windowsFor(int count) {
    static std::unique_ptr<test::ForeignWindows> current;
    static int currentCount = -1;
    if (currentCount != count) {
        current.reset();
        current = std::make_unique<test::ForeignWindows>(count, "Bench window");
        currentCount = count;
    }
    return current->ready() ? current.get() : nullptr;
}

void BM_OnScreenEnumeration(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!windowsFor(count)) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto records = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        listed = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["windows"] = static_cast<double>(listed);
}
BENCHMARK(BM_OnScreenEnumeration)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_CopyWindowInfoOnScreen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!windowsFor(count)) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    for (auto _ : state) {
        const Array list =
            WindowServer::copyWindowInfo(WindowServer::kCGWindowListOptionOnScreenOnly, WindowServer::kCGNullWindowID);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_CopyWindowInfoOnScreen)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace paneprobe
