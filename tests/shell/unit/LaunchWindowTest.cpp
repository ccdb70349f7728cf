// The launch's window decision, with the tray host and the end of the grace
// period handed in by the test instead of the desktop and the clock.
#include "app/shell/LaunchWindow.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;

struct Desktop {
    bool trayIcon = false;
    bool trayShown = false;

    LifecyclePolicy presence() const {
        AppSettings settings;
        settings.showMenuBarIcon = trayIcon;
        return LifecyclePolicy(settings, trayShown);
    }
};

TEST(LaunchWindow, DecidesAtOnceUnlessALoginLaunchWaitsForItsTray) {
    struct Case {
        const char* name;
        bool atLogin, trayIcon, trayShown;
        bool opensAtOnce, waits;
    };
    const Case cases[] = {
        {"by hand", false, true, false, true, false},
        {"by hand, tray shown", false, true, true, true, false},
        {"at login without the tray icon", true, false, false, true, false},
        {"at login with a tray", true, true, true, false, false},
        {"at login before the tray host", true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop{c.trayIcon, c.trayShown};
        // A grace period that never ends by itself in a test.
        LaunchWindow decision([&desktop] { return desktop.presence(); }, c.atLogin, 24h);
        QSignalSpy opened(&decision, &LaunchWindow::openWindow);
        decision.start();
        EXPECT_EQ(opened.count(), c.opensAtOnce ? 1 : 0);
        EXPECT_EQ(decision.isWaiting(), c.waits);
    }
}

TEST(LaunchWindow, ATrayHostWithinTheGracePeriodKeepsTheLaunchQuiet) {
    Desktop desktop{true, false};
    LaunchWindow decision([&desktop] { return desktop.presence(); }, true, 24h);
    QSignalSpy opened(&decision, &LaunchWindow::openWindow);
    decision.start();

    // A change that brings no host keeps it waiting.
    decision.traysChanged();
    EXPECT_TRUE(decision.isWaiting());

    desktop.trayShown = true;
    decision.traysChanged();
    EXPECT_FALSE(decision.isWaiting());
    decision.graceEnded();
    EXPECT_EQ(opened.count(), 0);
}

TEST(LaunchWindow, WithoutATrayHostTheWindowOpensWhenTheGracePeriodEnds) {
    Desktop desktop{true, false};
    LaunchWindow decision([&desktop] { return desktop.presence(); }, true, 24h);
    QSignalSpy opened(&decision, &LaunchWindow::openWindow);
    decision.start();
    EXPECT_EQ(opened.count(), 0);
    decision.graceEnded();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(decision.isWaiting());
    // Decided once: a host that comes later changes nothing.
    desktop.trayShown = true;
    decision.traysChanged();
    decision.graceEnded();
    EXPECT_EQ(opened.count(), 1);
}

TEST(LaunchWindow, TheGraceTimerEndsTheWait) {
    Desktop desktop{true, false};
    LaunchWindow decision([&desktop] { return desktop.presence(); }, true, 0ms);
    QSignalSpy opened(&decision, &LaunchWindow::openWindow);
    decision.start();
    EXPECT_TRUE(opened.wait(10000));
}

} // namespace
} // namespace paneprobe
