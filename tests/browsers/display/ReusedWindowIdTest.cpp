// All Windows when a new client takes the window id of one that ended: the
// X server hands a freed client slot, and with it its ids, to the next client.
#include "tests/support/gui/DetailSupport.h"

#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/gui/ViewSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <string>
#include <thread>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

// Polls without running the event loop, so that no refresh of the browser
// happens meanwhile.
template <class Predicate> bool blockingUntil(Predicate predicate) {
    for (int i = 0; i < 200; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return predicate();
}

// The xclock's window once the window manager has mapped it at its size: a
// window listed before that may still have the 1 × 1 it was created with.
std::optional<WindowInfo> placedClock(pid_t pid) {
    auto window = test::titledWindow(pid, "xclock");
    if (!window || !window->isOnScreen || window->bounds.width() < 120 || window->bounds.height() < 120)
        return std::nullopt;
    return window;
}

TEST(ReusedWindowId, AllWindowsShowsTheNewOwnerWithinOneRefresh) {
    auto app = test::makeAppModel();
    const std::vector<std::string> arguments{"-geometry", "120x120+400+300"};
    test::ChildProcess first("/usr/bin/xclock", arguments);
    std::optional<WindowInfo> window;
    ASSERT_TRUE(runUntil([&] { return (window = placedClock(first.pid())).has_value(); }, 10s));

    WindowBrowserView view(*app, BrowserSources::live(), std::make_shared<InMemoryUserDefaults>());
    view.resize(1400, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    WindowBrowserModel& model = *view.model();
    const WindowOutlineModel& table = *view.outline()->outlineModel();
    model.setInterval(1.0);
    model.setAutoRefresh(true);
    const auto shownPID = [&] {
        const QModelIndex row = table.indexOfWindow(window->id);
        return row.isValid()
                   ? table.data(row.siblingAtColumn(WindowOutlineModel::pid)).toString().toStdString()
                   : std::string();
    };
    ASSERT_TRUE(runUntil([&] { return shownPID() == std::to_string(first.pid()); }, 10s));
    model.setSelection({window->id});

    // The next xclock is started while the event loop waits: no refresh sees
    // the window gone.
    first.stop();
    ASSERT_TRUE(blockingUntil([&] { return !test::listedWindow(window->id); }));
    test::ChildProcess second("/usr/bin/xclock", arguments);
    std::optional<WindowInfo> next;
    ASSERT_TRUE(blockingUntil([&] { return (next = placedClock(second.pid())).has_value(); }));
    ASSERT_EQ(next->id, window->id) << "the X server gave the new xclock another window id";
    ASSERT_EQ(next->bounds, window->bounds);

    QSignalSpy refreshed(&model, &WindowBrowserModel::lastRefreshChanged);
    ASSERT_TRUE(runUntil([&] { return refreshed.count() >= 1; }, 10s));
    EXPECT_EQ(shownPID(), std::to_string(second.pid()));
    // The selected window was the first xclock's.
    EXPECT_FALSE(model.selection().contains(window->id));
}

} // namespace
} // namespace paneprobe
