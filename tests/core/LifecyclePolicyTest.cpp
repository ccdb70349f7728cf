/*
 * Tests LifecyclePolicy and MenuBarItemName. The policy is built from three settings (menu bar
 * icon, hidden taskbar entry, keep running), optionally tray availability, and a wording table.
 * The tests read its presence flags, notes, reachability and launch behaviour. The second part
 * checks the fixed status item names, the defaults keys derived from them, and the one-time move
 * of the legacy position into the current key in an in-memory defaults store.
 */
#include "core/LifecyclePolicy.h"
#include "core/PlatformWording.h"

#include <gtest/gtest.h>

using namespace paneprobe;

namespace {

// Builds settings from the three flags in the order menu bar, hide taskbar entry, keep running.
// The cases below use the same order.
AppSettings settings(bool menuBar, bool hideDock, bool keepRunning) {
    AppSettings s;
    s.showMenuBarIcon = menuBar;
    s.hideDockIconInMenuBarMode = hideDock;
    s.keepRunningAfterLastWindowClosed = keepRunning;
    return s;
}

// The note given when hiding the taskbar entry is asked for but the menu bar icon is off.
const std::string note = "The Dock icon stays visible while the menu bar icon is off.";

} // namespace

TEST(LifecyclePolicy, Presence) {
    struct Case {
        bool menuBar, hideDock, keepRunning;
        bool dock, menu, terminates;
        std::vector<std::string> notes;
    };
    // The Dock icon is hidden only when the menu bar icon and hiding are both on. Hiding without
    // the menu bar keeps the Dock icon and adds the note. The app terminates exactly when
    // keepRunning is off. Every combination stays reachable.
    const Case cases[] = {
        {false, false, false, true, false, true, {}},    {false, true, false, true, false, true, {note}},
        {true, true, false, false, true, true, {}},      {true, false, false, true, true, true, {}},
        {false, false, true, true, false, false, {}},    {true, true, true, false, true, false, {}},
        {false, true, true, true, false, false, {note}},
    };
    for (const Case& c : cases) {
        LifecyclePolicy policy(settings(c.menuBar, c.hideDock, c.keepRunning), PlatformWording::macOS());
        SCOPED_TRACE(testing::Message() << c.menuBar << c.hideDock << c.keepRunning);
        EXPECT_EQ(policy.showsDockIcon, c.dock);
        EXPECT_EQ(policy.showsMenuBarIcon, c.menu);
        EXPECT_EQ(policy.terminatesAfterLastWindowClosed, c.terminates);
        EXPECT_EQ(policy.notes, c.notes);
        EXPECT_TRUE(policy.isReachable());
    }
}

TEST(LifecyclePolicy, OpensWindowAtLaunch) {
    // Only a policy with the menu bar icon, asked with true, skips the window. Without the menu
    // bar icon a window always opens.
    LifecyclePolicy withMenu(settings(true, false, false));
    LifecyclePolicy withoutMenu(settings(false, false, false));
    EXPECT_FALSE(withMenu.opensWindowAtLaunch(true));
    EXPECT_TRUE(withMenu.opensWindowAtLaunch(false));
    EXPECT_TRUE(withoutMenu.opensWindowAtLaunch(true));
    EXPECT_TRUE(withoutMenu.opensWindowAtLaunch(false));
}

// No tray host: the tray icon reaches nobody, so the taskbar entry stays and
// every launch opens the window, whatever the settings.
TEST(LifecyclePolicy, WithoutATrayHost) {
    for (bool menuBar : {false, true}) {
        for (bool hideDock : {false, true}) {
            SCOPED_TRACE(testing::Message() << menuBar << hideDock);
            const AppSettings s = settings(menuBar, hideDock, false);
            // With no tray, the Dock icon shows even when hiding is requested. showsMenuBarIcon
            // still mirrors the setting, and the notes equal those of the default construction.
            LifecyclePolicy policy(s, false);
            EXPECT_TRUE(policy.showsDockIcon);
            EXPECT_EQ(policy.showsMenuBarIcon, menuBar);
            EXPECT_TRUE(policy.opensWindowAtLaunch(true));
            EXPECT_TRUE(policy.opensWindowAtLaunch(false));
            EXPECT_TRUE(policy.isReachable());
            EXPECT_EQ(policy.notes, LifecyclePolicy(s).notes);
        }
    }
    LifecyclePolicy trayOnly(settings(true, true, false));
    EXPECT_TRUE(trayOnly.isReachable());
    // isReachable reads trayAvailable when called. Clearing it after construction leaves a policy
    // with neither a Dock icon nor a usable tray, and so unreachable.
    trayOnly.trayAvailable = false;
    EXPECT_FALSE(trayOnly.isReachable());
}

// On Linux the taskbar entry goes with the last window: kept running, the
// application is out of reach unless its tray icon shows.
TEST(LifecyclePolicy, KeptRunningWithoutATrayIconSaysSo) {
    const PlatformWording& desktop = PlatformWording::linuxDesktop();
    ASSERT_TRUE(desktop.unseenWhileRunningNote);
    const std::string unseen = *desktop.unseenWhileRunningNote;
    struct Case {
        bool menuBar, hideDock, keepRunning, trayAvailable;
        std::vector<std::string> notes;
    };
    // The unseen note appears whenever the app keeps running without a shown tray icon, that is
    // with the menu bar off or the tray missing. The taskbar note comes before it. Without
    // keepRunning there are no notes.
    const Case cases[] = {
        {false, false, true, true, {unseen}},
        {true, false, true, false, {unseen}},
        {false, true, true, true, {desktop.taskbarStaysNote, unseen}},
        {true, false, true, true, {}},
        {true, true, true, true, {}},
        {false, false, false, false, {}},
        {true, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menuBar << c.hideDock << c.keepRunning << c.trayAvailable);
        EXPECT_EQ(
            LifecyclePolicy(settings(c.menuBar, c.hideDock, c.keepRunning), c.trayAvailable, desktop).notes,
            c.notes);
    }
}

TEST(LifecyclePolicy, Equality) {
    EXPECT_EQ(LifecyclePolicy(settings(true, true, false)), LifecyclePolicy(settings(true, true, false)));
    // Same presence, different notes.
    EXPECT_NE(LifecyclePolicy(settings(false, false, false)), LifecyclePolicy(settings(false, true, false)));

    // A default policy with both icons turned off is the one case that is unreachable.
    LifecyclePolicy hidden;
    hidden.showsDockIcon = false;
    hidden.showsMenuBarIcon = false;
    EXPECT_FALSE(hidden.isReachable());
}

TEST(MenuBarItemName, Names) {
    EXPECT_EQ(MenuBarItemName::current, "com.kelpforge.Paneprobe.menubar");
    EXPECT_EQ(MenuBarItemName::legacy, "com.kelpforge.Paneprobe.statusItem");
    // Each key is a fixed prefix followed by the item name.
    EXPECT_EQ(MenuBarItemName::positionKey(MenuBarItemName::current),
              "NSStatusItem Preferred Position com.kelpforge.Paneprobe.menubar");
    EXPECT_EQ(MenuBarItemName::visibilityKey(MenuBarItemName::legacy),
              "NSStatusItem Visible com.kelpforge.Paneprobe.statusItem");
}

TEST(MenuBarItemName, MigratesTheLegacyPosition) {
    using Object = UserDefaults::Object;
    const std::string currentPosition = MenuBarItemName::positionKey(MenuBarItemName::current);
    const std::string currentVisible = MenuBarItemName::visibilityKey(MenuBarItemName::current);
    const std::string legacyPosition = MenuBarItemName::positionKey(MenuBarItemName::legacy);
    const std::string legacyVisible = MenuBarItemName::visibilityKey(MenuBarItemName::legacy);

    struct Case {
        const char* name;
        std::optional<Object> current, legacy, legacyVisibility;
        std::optional<Object> wantCurrent;
    };
    // The legacy position moves to the current key only when the current key is empty, and an
    // integer stays an integer. Both legacy keys are always removed, the current visibility key is
    // never written, and unrelated keys are left alone.
    const Case cases[] = {
        {"legacy only", std::nullopt, Object(1234.5), Object(true), Object(1234.5)},
        {"legacy integer", std::nullopt, Object(std::int64_t{88}), std::nullopt, Object(std::int64_t{88})},
        {"both", Object(10.0), Object(1234.5), Object(false), Object(10.0)},
        {"neither", std::nullopt, std::nullopt, Object(false), std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryUserDefaults defaults;
        if (c.current)
            defaults.setObject(currentPosition, *c.current);
        if (c.legacy)
            defaults.setObject(legacyPosition, *c.legacy);
        if (c.legacyVisibility)
            defaults.setObject(legacyVisible, *c.legacyVisibility);
        defaults.setObject("unrelated", std::string("stays"));

        MenuBarItemName::migrateLegacyPosition(defaults);
        EXPECT_EQ(defaults.object(currentPosition), c.wantCurrent);
        EXPECT_FALSE(defaults.object(legacyPosition));
        EXPECT_FALSE(defaults.object(legacyVisible));
        EXPECT_FALSE(defaults.object(currentVisible));
        EXPECT_EQ(defaults.string("unrelated"), "stays");

        // A second run finds nothing to do.
        MenuBarItemName::migrateLegacyPosition(defaults);
        EXPECT_EQ(defaults.object(currentPosition), c.wantCurrent);
    }
}
