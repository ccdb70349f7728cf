// Selecting a window whose title is as long as the reader keeps (64 KB) in the
// All Windows section: the click on its row, the events until its detail has
// loaded, and a paint of the section. Titles of Hebrew mixed with direction
// controls, and of one character per line, beside a short title. Between
// rounds another window is selected (not timed).
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/browsers/WindowOutlineModel.h"
#include "app/detail/WindowDetailModel.h"
#include "app/detail/WindowDetailView.h"
#include "app/model/AppModel.h"
#include "bench/browsers/BrowsersBench.h"
#include "core/SettingsStore.h"
#include "core/UserDefaults.h"
#include "tests/support/XTestClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace paneprobe {
namespace {

using bench::ensureApplication;

enum class Title { plain, bidi, lineBreaks };

// A title of about `bytes` bytes: Hebrew words between direction overrides
// and isolates, or "x" and a line break over and over; or a short one.
std::string makeTitle(Title kind, std::size_t bytes) {
    if (kind == Title::plain)
        return "An ordinary window title";
    const std::string piece = kind == Title::lineBreaks
                                  ? std::string("x\n")
                                  : std::string("\u202E\u05E9\u05DC\u05D5\u05DD abc \u2067\u05E2\u05D5\u05DC"
                                                "\u05DD\u2069 123 \u202C\u200F ");
    std::string title;
    while (title.size() + piece.size() <= bytes)
        title += piece;
    return title;
}

// Processes events until `done` holds or 10 s have passed.
template <typename Done> bool pumpUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void selectTitle(benchmark::State& state, Title kind) {
    ensureApplication();
    test::ForeignWindows* helper = test::ForeignWindows::held(2, "Long title bench");
    if (!helper) {
        state.SkipWithError("the helper process did not show its windows");
        return;
    }
    const xcb_window_t target = helper->windows().at(0);
    const xcb_window_t other = helper->windows().at(1);
    const std::string title = makeTitle(kind, 64 * 1024);
    test::XTestClient client;
    client.setProperty(target, "_NET_WM_NAME", "UTF8_STRING", 8, title.data(),
                       static_cast<std::uint32_t>(title.size()));
    client.sync();

    SettingsStore store(std::make_shared<InMemoryUserDefaults>());
    store.save(AppSettings{});
    AppModel app(store);
    WindowBrowserView view(app, BrowserSources::live(), std::make_shared<InMemoryUserDefaults>());
    view.resize(1400, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the section was not shown");
        return;
    }
    view.model()->setFilter(WindowListFilter::all);
    view.model()->setQuery("");
    view.refreshAction()->trigger();
    WindowOutline& outline = *view.outline();
    const auto shown = [&](xcb_window_t id) {
        WindowDetailView* pane = view.detailPane();
        return pane && pane->model() && pane->model()->id() == id && !pane->model()->loading();
    };
    const auto click = [&](xcb_window_t id) {
        const QModelIndex row = outline.outlineModel()->indexOfWindow(id);
        if (!row.isValid())
            return false;
        outline.scrollTo(row);
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(row).center());
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (!click(other) || !pumpUntil([&] { return shown(other); })) {
            state.SkipWithError("the other window's detail did not show");
            return;
        }
        view.repaint();
        state.ResumeTiming();
        if (!click(target) || !pumpUntil([&] { return shown(target); })) {
            state.SkipWithError("the long title's detail did not show");
            return;
        }
        view.repaint();
    }
}

// For comparison: the same with a short title.
void BM_SelectShortTitle(benchmark::State& state) {
    selectTitle(state, Title::plain);
}

void BM_SelectLongBidiTitle(benchmark::State& state) {
    selectTitle(state, Title::bidi);
}

void BM_SelectLongLineBreakTitle(benchmark::State& state) {
    selectTitle(state, Title::lineBreaks);
}

BENCHMARK(BM_SelectShortTitle)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectLongBidiTitle)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectLongLineBreakTitle)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace paneprobe
