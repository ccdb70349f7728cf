// A refresh of the All Windows section with 200 and 1,000 windows of another
// process open: the read of the window list, owners, rows, filter, search
// and the table's update, unchanged and with one window renamed per refresh.
// The counters say how often the table was reset or reshaped (an unchanged
// refresh should do neither) and how many windows were listed. Then a
// refresh of the Applications & Processes section with 300 other client
// processes of the display, half of them showing a window.
#include "app/browsers/ProcessBrowserModel.h"
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowOutline.h"
#include "app/services/WindowEnumerationService.h"
#include "bench/browsers/BrowsersBench.h"
#include "tests/support/XClientProcess.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ViewSupport.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

using bench::ensureApplication;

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

// Client processes of the display, every other one with a window, kept for
// the whole run; false when some did not get ready.
bool holdClients(std::size_t count) {
    static std::vector<std::unique_ptr<test::XClientProcess>> clients;
    static std::size_t ready = 0;
    while (clients.size() < count) {
        std::vector<std::string> arguments;
        if (clients.size() % 2 == 0)
            arguments = {"--window", "--name", "Bench process"};
        clients.push_back(std::make_unique<test::XClientProcess>(arguments));
    }
    // Each says so once.
    for (; ready < clients.size(); ++ready) {
        if (!clients[ready]->read("ready", std::chrono::seconds(60)))
            return false;
    }
    return true;
}

// The section's model alone: the window list, owners, the running
// applications and the display's other clients, sorted.
void BM_ProcessBrowserModelRefresh(benchmark::State& state) {
    ensureApplication();
    if (!holdClients(static_cast<std::size_t>(state.range(0)))) {
        state.SkipWithError("the client processes did not get ready");
        return;
    }
    ProcessBrowserModel model;
    model.refresh();
    for (auto _ : state)
        model.refresh();
    state.counters["processes"] = static_cast<double>(model.rows().size());
}

// The shown section: the model's refresh and the list's update.
void BM_ProcessBrowserSectionRefresh(benchmark::State& state) {
    ensureApplication();
    if (!holdClients(static_cast<std::size_t>(state.range(0)))) {
        state.SkipWithError("the client processes did not get ready");
        return;
    }
    auto app = test::makeAppModel();
    ProcessBrowserView view(*app);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        view.refreshAction()->trigger();
    state.counters["processes"] = static_cast<double>(view.model()->rows().size());
}

// Every benchmark at 200 windows, then every one at 1,000, so that the helper
// shows its windows twice in all.
const bool registered = [] {
    // The X server takes 256 clients unless told otherwise
    // (PANEPROBE_X_MAXCLIENTS of scripts/xsession).
    for (auto [name, function] :
         {std::pair{"BM_ProcessBrowserModelRefresh", &BM_ProcessBrowserModelRefresh},
          std::pair{"BM_ProcessBrowserSectionRefresh", &BM_ProcessBrowserSectionRefresh}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(300)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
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
