/*
 * Tests OwnerDirectory, which turns window owner pids into owner information (name, bundle
 * identifier, executable path and traits). It reads from a FakeProcessSources that counts each
 * kind of lookup. The counters show the caching rules: gathered information for a pid is reused
 * while the process's start time and application record stay the same, and is gathered again when
 * either changes. It is dropped once a window list is read without that pid after its process is
 * gone. Other tests check name fallbacks, the background and system traits under the default
 * profile and SystemProfile::linuxDesktop, one batch read per owners call, and a real child
 * process.
 */
#include "app/services/OwnerDirectory.h"

#include "FakeProcessSources.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace paneprobe {
namespace {

using ProcessMetadataService::ApplicationRecord;
using test::FakeProcessSources;

// Sets only the owner pid and owner name, the two window fields the directory uses here.
WindowInfo window(std::int32_t pid, std::optional<std::string> ownerName) {
    WindowInfo w;
    w.ownerPID = pid;
    w.ownerName = std::move(ownerName);
    return w;
}

// The bundle identifier is derived from the name, so app("Mail", 0) gives "org.example.Mail".
// policy becomes activationPolicy: 0 reads as a regular application, while 1 and 2 make the owner
// background in the Traits test.
ApplicationRecord app(std::string name, std::int64_t policy,
                      std::string executable = "/Applications/A.app/Contents/MacOS/A") {
    ApplicationRecord record;
    record.localizedName = std::move(name);
    record.bundleIdentifier = "org.example." + *record.localizedName;
    record.executablePath = std::move(executable);
    record.activationPolicy = policy;
    return record;
}

TEST(OwnerDirectory, GathersOncePerLiveProcess) {
    FakeProcessSources sources;
    // The last field is the process start time (startMicros), which the directory compares to tell
    // one process from a later holder of the same pid.
    sources.records[10] = ProcessRecord{10, 1, 501, 1000};
    sources.applications[10] = app("Mail", 0);
    OwnerDirectory directory(sources);

    auto first = directory.info(10, "Mail");
    auto second = directory.info(10, "Mail");
    // The start time and the record are read each time; the rest once.
    EXPECT_EQ(sources.nameCalls, 1);
    // The record is read on every call because its start time decides whether the cached entry
    // still belongs to the same process.
    EXPECT_EQ(sources.recordCalls, 2);
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.bundleIdentifier, second.bundleIdentifier);
    EXPECT_EQ(first.executablePath, second.executablePath);
    EXPECT_EQ(first.traits, second.traits);
    EXPECT_EQ(first.name, "Mail");
    EXPECT_EQ(first.bundleIdentifier, "org.example.Mail");
    // OwnerTraits lists isSystem first and isBackground second, as the policy-1 cases giving
    // {false, true} show.
    EXPECT_EQ(first.traits, (OwnerTraits{false, false}));
}

// Clients come and go under Auto-refresh: an owner whose process has exited
// leaves the cache once a list is read without it, while one whose windows
// are only gone for the moment stays.
TEST(OwnerDirectory, AnOwnerThatExitedIsLetGo) {
    FakeProcessSources sources;
    for (std::int32_t pid : {10, 11, 12})
        sources.records[pid] = ProcessRecord{pid, 1, 501, 1000 + static_cast<std::uint64_t>(pid)};
    OwnerDirectory directory(sources);
    directory.owners({window(10, "A"), window(11, "B"), window(12, "C")});
    EXPECT_EQ(directory.cached(), 3u);

    // 11 has exited; 12 runs on without a window; 10 is another process now.
    sources.records.erase(11);
    // A changed start time makes pid 10 a new process, so its old entry is invalid.
    sources.records[10].startMicros = 5000;
    const auto owners = directory.owners({window(10, "A")});
    EXPECT_EQ(owners.size(), 1u);
    // Pid 11 is gone and dropped, and pid 10 is replaced. Pid 12 stays because its process still
    // exists, even without a window in this list.
    EXPECT_EQ(directory.cached(), 2u);
    const int names = sources.nameCalls;
    directory.owners({window(10, "A"), window(12, "C")});
    // No new name lookup, so both the replacement for 10 and the kept entry for 12 are reused.
    EXPECT_EQ(sources.nameCalls, names);
}

TEST(OwnerDirectory, ReusedPidGetsFreshInformation) {
    FakeProcessSources sources;
    sources.records[10] = ProcessRecord{10, 1, 501, 1000};
    sources.applications[10] = app("Mail", 0);
    OwnerDirectory directory(sources);
    EXPECT_EQ(directory.info(10, std::nullopt).name, "Mail");

    // Another process now holds the pid.
    sources.records[10].startMicros = 2000;
    sources.applications[10] = app("Notes", 1);
    auto info = directory.info(10, std::nullopt);
    EXPECT_EQ(info.name, "Notes");
    // Policy 1 from the new record makes the owner background.
    EXPECT_TRUE(info.traits.isBackground);
    EXPECT_EQ(sources.applicationCalls, 2);
}

// The application record comes from the process's managed windows, so it
// can appear or change while the process runs on (a tray program that shows
// its window later, a splash screen first); the owner then follows it.
TEST(OwnerDirectory, ARecordThatAppearsOrChangesIsGatheredAgain) {
    struct Case {
        const char* label;
        std::optional<ApplicationRecord> before;
        ApplicationRecord after;
        std::string name;
        std::optional<std::string> bundleIdentifier;
        bool background;
    };
    ApplicationRecord renamed = app("Mail", 0);
    renamed.bundleIdentifier = "org.example.Other";
    const Case cases[] = {
        {"record appears", std::nullopt, app("Mail", 0), "Mail", "org.example.Mail", false},
        {"policy changes", app("Mail", 1), app("Mail", 0), "Mail", "org.example.Mail", false},
        {"identifier changes", app("Mail", 0), renamed, "Mail", "org.example.Other", false},
        {"name changes", app("Mail", 0), app("Post", 0), "Post", "org.example.Post", false},
    };
    for (const auto& c : cases) {
        FakeProcessSources sources;
        sources.records[10] = ProcessRecord{10, 1, 501, 1000};
        sources.names[10] = "mail-bin";
        if (c.before)
            sources.applications[10] = *c.before;
        OwnerDirectory directory(sources);
        // Both paths gather first, so the cache holds the before-state.
        directory.owners({window(10, "mail-bin")});
        directory.info(10, "mail-bin");
        const int gathered = sources.nameCalls;

        sources.applications[10] = c.after;
        for (const auto& info :
             {directory.owners({window(10, "mail-bin")}).at(10), directory.info(10, "mail-bin")}) {
            EXPECT_EQ(info.name, c.name) << c.label;
            EXPECT_EQ(info.bundleIdentifier, c.bundleIdentifier) << c.label;
            EXPECT_EQ(info.traits.isBackground, c.background) << c.label;
        }
        // Gathered once more, then reused while the record stays the same.
        EXPECT_EQ(sources.nameCalls, gathered + 1) << c.label;
    }
}

// Without a record there is no start time, so the first entry is reused even though the process
// name changed.
TEST(OwnerDirectory, UnreadableStartReusesAnEntryWithoutOne) {
    FakeProcessSources sources;
    sources.names[10] = "first";
    OwnerDirectory directory(sources);
    EXPECT_EQ(directory.info(10, std::nullopt).name, "first");
    sources.names[10] = "second";
    EXPECT_EQ(directory.info(10, std::nullopt).name, "first");
    EXPECT_EQ(sources.nameCalls, 1);

    // The first readable start time replaces it.
    sources.records[10] = ProcessRecord{10, 1, 501, 5};
    // The first readable start time replaces the entry that had none.
    EXPECT_EQ(directory.info(10, std::nullopt).name, "second");
    EXPECT_EQ(sources.nameCalls, 2);
}

TEST(OwnerDirectory, NamesAndBackgroundOfProcessesWithoutRecords) {
    FakeProcessSources sources;
    sources.names[20] = "daemond";
    sources.paths[20] = "/opt/daemon/daemond";
    sources.records[20] = ProcessRecord{20, 1, 501, 5};
    OwnerDirectory directory(sources);

    // Without an application record, the window server's owner name wins over the process name.
    // Having a process record but no application record makes the owner background.
    auto fromServer = directory.info(20, "Daemon Window");
    EXPECT_EQ(fromServer.name, "Daemon Window");
    EXPECT_TRUE(fromServer.traits.isBackground);
    // A process that cannot be looked up here (another process space, or
    // gone) is not known to show nothing in the taskbar.
    EXPECT_FALSE(directory.info(23, "Remote Window").traits.isBackground);
    // Only an application record gives a bundle identifier; the path still comes from the process
    // path lookup.
    EXPECT_EQ(fromServer.bundleIdentifier, std::nullopt);
    EXPECT_EQ(fromServer.executablePath, "/opt/daemon/daemond");

    // With neither a window name nor a process name, the name is "PID " followed by the pid.
    EXPECT_EQ(directory.info(21, std::nullopt).name, "PID 21");
    sources.names[22] = "helper";
    // The process name is used when no window name is given.
    EXPECT_EQ(directory.info(22, std::nullopt).name, "helper");
}

TEST(OwnerDirectory, Traits) {
    struct Case {
        const char* label;
        std::optional<ApplicationRecord> application;
        std::optional<std::string> path;
        std::optional<std::string> cgName;
        OwnerTraits expected;
    };
    // Activation policy 0 is not background, while 1 and 2 are. An executable under
    // /System/Library/CoreServices with no record is system and background. An application under
    // /System/Applications is not system. The owner name WindowServer or the application name Dock
    // makes an owner system, and the match is case-sensitive.
    const Case cases[] = {
        {"regular application", app("Mail", 0), std::nullopt, "Mail", {false, false}},
        {"accessory application", app("Extra", 1), std::nullopt, "Extra", {false, true}},
        {"prohibited application", app("Agent", 2), std::nullopt, "Agent", {false, true}},
        {"system folder", std::nullopt, "/System/Library/CoreServices/x", "x", {true, true}},
        {"system application",
         app("Notes", 0, "/System/Applications/Notes.app/Contents/MacOS/Notes"),
         std::nullopt,
         "Notes",
         {false, false}},
        {"critical owner name",
         app("Status", 0, "/System/Applications/S.app/Contents/MacOS/S"),
         std::nullopt,
         "WindowServer",
         {true, false}},
        {"critical application name",
         app("Dock", 0, "/Applications/Dock.app/Contents/MacOS/Dock"),
         std::nullopt,
         std::nullopt,
         {true, false}},
        {"lower-case name is not critical", app("dock", 0), std::nullopt, "dock", {false, false}},
    };
    // One pid serves every case, because each case builds its own sources and directory.
    std::int32_t pid = 100;
    for (const auto& c : cases) {
        FakeProcessSources sources;
        sources.records[pid] = ProcessRecord{pid, 1, 501, 5};
        if (c.application)
            sources.applications[pid] = *c.application;
        if (c.path)
            sources.paths[pid] = *c.path;
        OwnerDirectory directory(sources);
        EXPECT_EQ(directory.info(pid, c.cgName).traits, c.expected) << c.label;
    }
}

// The program's profile: packaged applications are not system components;
// the session's plumbing and its running window manager or compositor are.
TEST(OwnerDirectory, TraitsOnTheLinuxDesktop) {
    struct Case {
        const char* label;
        std::string path;
        std::optional<std::string> cgName;
        bool system;
    };
    const Case cases[] = {
        {"packaged application", "/usr/bin/xterm", "xterm", false},
        {"application folder", "/usr/lib/firefox-esr/firefox-esr", "firefox-esr", false},
        {"optional software", "/opt/app/bin/app", "app", false},
        {"helper of the desktop", "/usr/libexec/gsd-xsettings", "gsd-xsettings", true},
        {"window manager by name", "/usr/bin/openbox", "openbox", true},
        {"X server by owner name", "/usr/bin/whatever", "Xorg", true},
        {"running compositor", "/usr/bin/picom", "picom", true},
    };
    std::int32_t pid = 100;
    for (const auto& c : cases) {
        FakeProcessSources sources;
        sources.profile = SystemProfile::linuxDesktop();
        // Only pid is critical. Every case except the compositor asks about pid + 1, so system
        // must come from path or name. The compositor case asks about pid itself, so it is system
        // only by being the critical pid.
        sources.profile.criticalPids = {pid};
        sources.paths[pid] = c.path;
        const bool runningCompositor = c.path == "/usr/bin/picom";
        const std::int32_t asked = runningCompositor ? pid : pid + 1;
        sources.paths[asked] = c.path;
        OwnerDirectory directory(sources);
        EXPECT_EQ(directory.info(asked, c.cgName).traits.isSystem, c.system) << c.label;
    }
}

TEST(OwnerDirectory, ProcessNameOfAPanelWithAnApplicationRecord) {
    // A panel whose desktop entry names it "Panel" and whose window class is
    // "Xfce4-panel" is still the desktop's panel.
    struct Case {
        const char* label;
        std::optional<std::string> processName;
        std::string path;
        bool system;
    };
    // System is decided by a critical process name or a critical executable path, even though the
    // record's name is "Panel" and the window name is "Xfce4-panel".
    const Case cases[] = {
        {"critical process name", "xfce4-panel", "/opt/xfce/bin/panel", true},
        {"critical executable", std::nullopt, "/usr/bin/mate-panel", true},
        {"neither", "panel", "/opt/xfce/bin/panel", false},
    };
    for (const auto& c : cases) {
        FakeProcessSources sources;
        sources.profile = SystemProfile::linuxDesktop();
        sources.records[10] = ProcessRecord{10, 1, 501, 1000};
        sources.applications[10] = app("Panel", 0, c.path);
        if (c.processName)
            sources.names[10] = *c.processName;
        OwnerDirectory directory(sources);
        // info() and owners() must agree on the trait.
        EXPECT_EQ(directory.info(10, "Xfce4-panel").traits.isSystem, c.system) << c.label;
        EXPECT_EQ(directory.owners({window(10, "Xfce4-panel")}).at(10).traits.isSystem, c.system) << c.label;
    }
}

TEST(OwnerDirectory, OwnersOfWindows) {
    FakeProcessSources sources;
    OwnerDirectory directory(sources);
    // The three windows of pid 10 collapse into one owner named from the first window, "Mail".
    auto owners = directory.owners(
        {window(10, "Mail"), window(10, "Notes"), window(10, std::nullopt), window(20, "Other")});
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners.at(10).name, "Mail");
    EXPECT_EQ(owners.at(20).name, "Other");
    // One name lookup per distinct pid.
    EXPECT_EQ(sources.nameCalls, 2);
    // One read of the records for all owners per call; only the owners not
    // known yet are gathered.
    EXPECT_EQ(sources.batchCalls, 1);
    EXPECT_EQ(sources.applicationCalls, 2);
    directory.owners({window(20, "Other"), window(10, "Mail")});
    EXPECT_EQ(sources.batchCalls, 2);
    // All owners are known, so the batch read happens but nothing is gathered.
    EXPECT_EQ(sources.nameCalls, 2);
    directory.owners({window(30, "New"), window(40, "Newer"), window(10, "Mail")});
    EXPECT_EQ(sources.batchCalls, 3);
    // Only the new pids 30 and 40 are gathered.
    EXPECT_EQ(sources.nameCalls, 4);
}

TEST(OwnerDirectory, LiveChildProcess) {
    test::ChildProcess child("/bin/sleep");
    ASSERT_GT(child.pid(), 0);
    // A default-constructed directory reads the real process information.
    OwnerDirectory directory;
    auto info = directory.info(child.pid(), std::nullopt);
    EXPECT_EQ(info.name, "sleep");
    // Compared with the canonical path because /bin/sleep may be reached through a link.
    EXPECT_EQ(info.executablePath, std::filesystem::canonical("/bin/sleep").string());
    // A plain process without an application record is background.
    EXPECT_TRUE(info.traits.isBackground);
    // shared() returns the same instance on every call.
    EXPECT_EQ(&OwnerDirectory::shared(), &OwnerDirectory::shared());
}

} // namespace
} // namespace paneprobe
