// One tick of a running inspection over the fixture application with 50 and
// 200 windows, while the pointer moves: with the snapshot still fresh (rank
// and render only) and with a snapshot read on every tick; and, for
// comparison, the window list read alone in the same setting.
#include "app/inspection/InspectionSession.h"
#include "app/services/DisplayService.h"
#include "app/services/WindowEnumerationService.h"
#include "tests/support/FixtureProcess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace paneprobe {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "inspection_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// The fixture with enough extra windows for `total` on screen; asking for
// another total replaces it.
test::FixtureProcess* fixtureFor(int total) {
    static std::unique_ptr<test::FixtureProcess> fixture;
    static int current = -1;
    if (current != total) {
        fixture.reset();
        const int extra = total - static_cast<int>(test::FixtureProcess::kWindowCount);
        fixture = std::make_unique<test::FixtureProcess>(
            std::vector<std::string>{"--origin", "0,0", "--extra-windows", std::to_string(extra)});
        current = total;
        if (fixture->waitForWindows(static_cast<std::size_t>(total), std::chrono::seconds(30)).size() <
            static_cast<std::size_t>(total)) {
            fixture.reset();
        }
    }
    return fixture.get();
}

void BM_InspectionTick(benchmark::State& state) {
    ensureApplication();
    const int total = static_cast<int>(state.range(0));
    const bool refresh = state.range(1) != 0;
    if (!fixtureFor(total)) {
        state.SkipWithError("the fixture did not show its windows");
        return;
    }
    // Time moves only as the benchmark says: not at all (the snapshot stays
    // fresh) or past the snapshot's age limit on every tick.
    auto now = InspectionEnvironment::Clock::now();
    InspectionEnvironment environment = InspectionEnvironment::system();
    environment.now = [&now] { return now; };
    environment.tickInterval = std::chrono::hours(1);
    auto session = InspectionSession::create(
        AppSettings{}, [](std::optional<InspectionResult>) {}, environment);
    // Two points 3 apart over the pile of the fixture's extra windows.
    const Point points[] = {{60, 80}, {63, 80}};
    DisplayService::pointerOverride = points[0];
    session->start();
    // A move the shields saw: from here on the ticks know where the real
    // pointer is without asking the server, as while the user moves it.
    session->pointerMoved(Point{1500, 900});
    std::size_t i = 0;
    for (auto _ : state) {
        DisplayService::pointerOverride = points[++i % 2];
        if (refresh) {
            now += std::chrono::milliseconds(300);
        }
        session->tick();
        if (i % 64 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.counters["candidates"] =
        session->result() ? static_cast<double>(session->result()->candidates.size()) : 0;
    state.counters["windows"] = static_cast<double>(session->windows().size());
    session->cancel();
    DisplayService::pointerOverride.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_InspectionTick)
    ->ArgsProduct({{50, 200}, {0, 1}})
    ->ArgNames({"windows", "refresh"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_WindowListRead(benchmark::State& state) {
    ensureApplication();
    if (!fixtureFor(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the fixture did not show its windows");
        return;
    }
    for (auto _ : state) {
        const auto windows =
            WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        benchmark::DoNotOptimize(windows.data());
    }
}
BENCHMARK(BM_WindowListRead)
    ->Arg(50)
    ->Arg(200)
    ->ArgNames({"windows"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace paneprobe
