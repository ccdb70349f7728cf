// A refresh of the All Windows section with 200 and 1,000 windows of another
// process open: the read of the window list, owners, rows, filter, search
// and the table's update, unchanged and with one window renamed per refresh.
// The counters say how often the table was reset or reshaped (an unchanged
// refresh should do neither) and how many windows were listed.
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowOutline.h"
#include "app/services/WindowEnumerationService.h"
#include "tests/support/XTestClient.h"

#include <QApplication>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <string>

namespace paneprobe {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "browsers_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// The section's model and table as the view makes them, with a search that
// matches every helper window (so the table holds them all).
struct Section {
    Section() : outline(&model, nullptr) {
        model.setFilter(WindowListFilter::all);
        model.setQuery("bench");
        model.refresh();
    }
    WindowBrowserModel model;
    WindowOutline outline;
};

void refreshBenchmark(benchmark::State& state, bool rename) {
    ensureApplication();
    const int count = static_cast<int>(state.range(0));
    test::ForeignWindows* helper = test::ForeignWindows::held(count, "Bench window");
    if (!helper) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    Section section;
    test::XTestClient client;
    const xcb_window_t renamed = helper->windows().at(helper->windows().size() / 2);
    QSignalSpy resets(section.outline.model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(section.outline.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(section.outline.model(), &QAbstractItemModel::dataChanged);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        if (rename) {
            state.PauseTiming();
            const std::string title = "Bench window renamed " + std::to_string(++iteration);
            client.setProperty(renamed, "_NET_WM_NAME", "UTF8_STRING", 8, title.data(),
                               static_cast<std::uint32_t>(title.size()));
            client.sync();
            state.ResumeTiming();
        }
        section.model.refresh();
    }
    state.counters["windows"] = static_cast<double>(section.model.totalReported());
    state.counters["shown"] = static_cast<double>(section.model.shown().size());
    // Per refresh.
    state.counters["resets"] = benchmark::Counter(resets.count(), benchmark::Counter::kAvgIterations);
    state.counters["layouts"] = benchmark::Counter(layouts.count(), benchmark::Counter::kAvgIterations);
    state.counters["changes"] = benchmark::Counter(changes.count(), benchmark::Counter::kAvgIterations);
}

void BM_WindowBrowserRefreshUnchanged(benchmark::State& state) {
    refreshBenchmark(state, false);
}

void BM_WindowBrowserRefreshOneRenamed(benchmark::State& state) {
    refreshBenchmark(state, true);
}

// The same refresh over a list read once: everything but the read.
void BM_WindowBrowserRefreshWithoutRead(benchmark::State& state) {
    ensureApplication();
    if (!test::ForeignWindows::held(static_cast<int>(state.range(0)), "Bench window")) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    const std::vector<WindowInfo> list =
        WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    BrowserSources sources = BrowserSources::live();
    sources.windows = [&list] { return list; };
    WindowBrowserModel model(sources);
    model.setFilter(WindowListFilter::all);
    model.setQuery("bench");
    WindowOutline outline(&model, nullptr);
    model.refresh();
    for (auto _ : state)
        model.refresh();
    state.counters["shown"] = static_cast<double>(model.shown().size());
}

// For comparison: the read of the whole window list alone (every window, off
// screen and desktop included), as the refresh makes it.
void BM_WindowListReadAll(benchmark::State& state) {
    ensureApplication();
    if (!test::ForeignWindows::held(static_cast<int>(state.range(0)), "Bench window")) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
        listed = windows.size();
        benchmark::DoNotOptimize(windows.data());
    }
    state.counters["windows"] = static_cast<double>(listed);
}

// Every benchmark at 200 windows, then every one at 1,000, so that the helper
// shows its windows twice in all.
const bool registered = [] {
    for (int count : {200, 1000}) {
        for (auto [name, function] :
             {std::pair{"BM_WindowBrowserRefreshUnchanged", &BM_WindowBrowserRefreshUnchanged},
              std::pair{"BM_WindowBrowserRefreshOneRenamed", &BM_WindowBrowserRefreshOneRenamed},
              std::pair{"BM_WindowBrowserRefreshWithoutRead", &BM_WindowBrowserRefreshWithoutRead},
              std::pair{"BM_WindowListReadAll", &BM_WindowListReadAll}}) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    return true;
}();

} // namespace
} // namespace paneprobe
