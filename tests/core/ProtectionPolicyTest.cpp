/*
 * Tests the policy that decides whether Paneprobe may quit a process, given facts about the
 * process and a system profile that supplies the name and path tables and the message wording. The
 * cases fix which rule wins when several apply, and the exact block reason each rule produces.
 * Further tests cover the macOS system path prefixes, exact matching of critical names, and the
 * Linux desktop profile with its run-time list of critical pids. Critical names are also matched
 * against the kernel process name and executable file name, not only the display name.
 */
#include "core/ProtectionPolicy.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace paneprobe;

namespace {

// A user's own application, which every rule lets through.
ProcessFacts userApp() {
    // Fields are pid, display name, executable path, uid, currentUID, ownPID and processName. Pid
    // 500 differs from ownPID 400, uid equals currentUID at 501, and the path lies under no system
    // prefix, so no rule blocks it.
    return {500, "Editor", "/Applications/Editor.app/Contents/MacOS/Editor", 501, 501, 400, std::nullopt};
}

} // namespace

TEST(ProtectionPolicy, FirstMatchingRuleWins) {
    struct Case {
        const char* name;
        ProcessFacts facts;
        std::optional<std::string> reason; // absent: allowed
    };
    // Copies the allowed fixture and applies one edit, so each case triggers only the rules its
    // lambda touches.
    auto with = [](auto change) {
        ProcessFacts facts = userApp();
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"own application", userApp(), std::nullopt},
        {"pid 0 named kernel_task is a core process", with([](auto& f) {
             // Pid 0 and pid 1 are blocked as core processes whatever their name, as is a negative
             // pid. The name only appears in the message.
             f.pid = 0;
             f.name = "kernel_task";
         }),
         "kernel_task is a core macOS process."},
        {"pid 1", with([](auto& f) { f.pid = 1; }), "Editor is a core macOS process."},
        {"negative pid", with([](auto& f) { f.pid = -5; }), "Editor is a core macOS process."},
        {"own pid with uid absent", with([](auto& f) {
             // Setting pid to ownPID while also dropping the owner shows that the self check wins
             // over the unknown-owner rule.
             f.pid = f.ownPID;
             f.uid.reset();
         }),
         "This is Paneprobe itself. Use Quit Paneprobe (⌘Q)."},
        {"Dock owned by the user", with([](auto& f) { f.name = "Dock"; }),
         "Dock is a critical macOS component. Quitting it could log you out or make your Mac unresponsive."},
        {"critical name with a blank", with([](auto& f) { f.name = "Window Server"; }),
         "Window Server is a critical macOS component. Quitting it could log you out or make your Mac "
         "unresponsive."},
        {"dock in lower case is not critical", with([](auto& f) { f.name = "dock"; }), std::nullopt},
        {"critical name with a trailing blank is not critical", with([](auto& f) { f.name = "Dock "; }),
         std::nullopt},
        {"uid absent beats a system path", with([](auto& f) {
             // The Finder path alone would trip the system-path rule, but the unknown owner is
             // reported first.
             f.uid.reset();
             f.executablePath = "/System/Library/CoreServices/Finder";
         }),
         "The owner of this process could not be determined."},
        {"root", with([](auto& f) { f.uid = 0; }),
         "Editor runs as root. Paneprobe never asks for administrator privileges."},
        {"root even when this application is root", with([](auto& f) {
             // A root-owned process stays blocked even when uid equals currentUID because
             // Paneprobe itself runs as root. Matching the current user does not excuse it.
             f.uid = 0;
             f.currentUID = 0;
         }),
         "Editor runs as root. Paneprobe never asks for administrator privileges."},
        {"another user", with([](auto& f) { f.uid = 502; }), "Editor belongs to another user."},
        {"executable unknown", with([](auto& f) { f.executablePath.reset(); }),
         "The executable of this process could not be determined."},
        {"system path", with([](auto& f) { f.executablePath = "/usr/bin/xterm"; }),
         "Editor is part of macOS. Paneprobe does not quit system components."},
        {"system application", with([](auto& f) { f.executablePath = "/System/Applications/Notes.app/x"; }),
         std::nullopt},
    };
    // The macOS profile is passed explicitly. Without a profile, evaluate behaves like the Linux
    // desktop profile in the later test, where Dock is not critical and /usr/bin is not a system
    // path.
    for (const auto& c : cases) {
        Protection verdict = ProtectionPolicy::evaluate(c.facts, SystemProfile::macOS());
        EXPECT_EQ(verdict.isAllowed(), !c.reason) << c.name;
        EXPECT_EQ(verdict.reason(), c.reason) << c.name;
        // Also compares the whole verdict with the expected factory result, so an allowed verdict
        // must carry no reason at all.
        EXPECT_EQ(verdict, c.reason ? Protection::blocked(*c.reason) : Protection::allowed()) << c.name;
    }
}

TEST(ProtectionPolicy, SystemPaths) {
    struct Case {
        const char* path;
        bool system;
    };
    // Application folders under /System, including the cryptex copies, are exempt and stay
    // quittable; any other /System/ entry is a system path. Matching is by case-sensitive prefix,
    // and each prefix ends in a slash. So /usr alone, a relative usr/bin/x and an empty string
    // match nothing, while /usr/local/bin and /private/var/folders still count.
    const Case cases[] = {
        {"/System/Applications/Notes.app/Contents/MacOS/Notes", false},
        {"/System/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari", false},
        {"/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari", false},
        {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", true},
        {"/System/Volumes/Data/x", true}, // anything else under /System/
        {"/System/iOSSupport/x", true},
        {"/usr/local/bin/tool", true},
        {"/usr/bin/xterm", true},
        {"/bin/sh", true},
        {"/sbin/init", true},
        {"/private/var/folders/ab/tool", true},
        {"/Library/Apple/System/x", true},
        {"/Library/SystemExtensions/x", true},
        {"/Applications/Editor.app/Contents/MacOS/Editor", false},
        {"/home/sam/bin/tool", false},
        {"/Users/sam/Applications/x", false},
        {"/system/library/x", false}, // case counts
        {"/usr", false},              // the prefixes end in a slash
        {"usr/bin/x", false},
        {"", false},
        {"/opt/app/bin/app", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProtectionPolicy::isSystemPath(c.path, SystemProfile::macOS()), c.system) << c.path;
}

TEST(ProtectionPolicy, CriticalNamesAreDistinctAndMatchedExactly) {
    // A duplicate entry would not change any lookup result, so this compares each table's size
    // with its number of distinct entries. The table exposed on ProtectionPolicy and both
    // profiles' tables are checked the same way.
    std::set<std::string_view> distinct(ProtectionPolicy::criticalNames.begin(),
                                        ProtectionPolicy::criticalNames.end());
    EXPECT_EQ(distinct.size(), ProtectionPolicy::criticalNames.size());
    const SystemProfile& macOS = SystemProfile::macOS();
    EXPECT_TRUE(ProtectionPolicy::isCriticalName("WindowServer", macOS));
    // Matching compares exact bytes. A case change, an empty name, or a valid name followed by a
    // malformed byte is not a match.
    EXPECT_FALSE(ProtectionPolicy::isCriticalName("windowserver", macOS));
    EXPECT_FALSE(ProtectionPolicy::isCriticalName("", macOS));
    EXPECT_FALSE(ProtectionPolicy::isCriticalName("Dock\xff", macOS));
    for (const SystemProfile* profile : {&SystemProfile::macOS(), &SystemProfile::linuxDesktop()}) {
        std::set<std::string_view> names(profile->criticalNames.begin(), profile->criticalNames.end());
        EXPECT_EQ(names.size(), profile->criticalNames.size());
    }
}

// The program's profile: the rules are the same, the tables mark only the
// session's own plumbing, so packaged applications can be quit; the texts
// name this system.
TEST(ProtectionPolicy, LinuxDesktopProfile) {
    // Expected reasons are built by appending these suffixes to the display name. They carry the
    // generic wording of the Linux profile instead of the macOS texts.
    const std::string critical =
        " is a critical system component. Quitting it could log you out or make your computer unresponsive.";
    const std::string system = " is part of the operating system. Paneprobe does not quit system components.";
    struct Case {
        const char* name;
        const char* executable;
        std::optional<std::string> reason; // absent: allowed
    };
    // Unlike on macOS, ordinary programs in /usr/bin, /bin and /usr/games are allowed, and the
    // macOS critical name Dock is not blocked. Daemons get the system-component text, and display
    // servers, shells and window managers get the critical text. All of these are matched by name,
    // not by path.
    const Case cases[] = {
        {"XTerm", "/usr/bin/xterm", std::nullopt},
        {"Firefox", "/usr/lib/firefox-esr/firefox-esr", std::nullopt},
        {"App", "/opt/app/bin/app", std::nullopt},
        {"Tool", "/home/sam/bin/tool", std::nullopt},
        {"Game", "/usr/games/game", std::nullopt},
        {"Shell", "/bin/sh", std::nullopt},
        {"Dock", "/usr/bin/dock-app", std::nullopt}, // the original platform's names mean nothing here
        {"gsd-power", "/usr/libexec/gsd-power", std::string("gsd-power") + system},
        {"cupsd", "/usr/sbin/cupsd", std::string("cupsd") + system},
        {"udevd", "/lib/systemd/systemd-udevd", std::string("udevd") + system},
        {"Xorg", "/usr/lib/xorg/Xorg", std::string("Xorg") + critical},
        {"Xvfb", "/usr/bin/Xvfb", std::string("Xvfb") + critical},
        {"gnome-shell", "/usr/bin/gnome-shell", std::string("gnome-shell") + critical},
        {"openbox", "/usr/bin/openbox", std::string("openbox") + critical},
        {"gnome-session-b", "/usr/libexec/gnome-session-binary", std::string("gnome-session-b") + critical},
    };
    for (const auto& c : cases) {
        const ProcessFacts facts{500, c.name, std::string(c.executable), 501, 501, 400, std::nullopt};
        // The same row is evaluated with the default profile and with linuxDesktop, and both must
        // give the same reason.
        EXPECT_EQ(ProtectionPolicy::evaluate(facts).reason(), c.reason) << c.name;
        EXPECT_EQ(ProtectionPolicy::evaluate(facts, SystemProfile::linuxDesktop()).reason(), c.reason)
            << c.name;
    }

    // The running window manager or compositor, whatever it is called.
    SystemProfile session = SystemProfile::linuxDesktop();
    // criticalPids marks processes by pid at run time. A compositor whose name is in no table is
    // blocked only under a profile that lists its pid; the default profile allows it.
    session.criticalPids = {700};
    const ProcessFacts compositor{700, "picom", std::string("/usr/bin/picom"), 501, 501, 400, std::nullopt};
    EXPECT_EQ(ProtectionPolicy::evaluate(compositor, session).reason(), "picom" + critical);
    EXPECT_TRUE(ProtectionPolicy::evaluate(compositor).isAllowed());
    // The earlier rules still come first.
    const ProcessFacts init{1, "systemd", std::string("/lib/systemd/systemd"), 0, 501, 400, std::nullopt};
    // Pid 1 is still blocked as a core process before the pid list or names are consulted. The
    // text says system instead of macOS.
    EXPECT_EQ(ProtectionPolicy::evaluate(init, session).reason(), "systemd is a core system process.");
    const ProcessFacts own{400, "Paneprobe", std::string("/usr/bin/paneprobe"), 501, 501, 400, std::nullopt};
    // The self rule names the Ctrl+Q shortcut here instead of ⌘Q.
    EXPECT_EQ(ProtectionPolicy::evaluate(own, session).reason(),
              "This is Paneprobe itself. Use Quit Paneprobe (Ctrl+Q).");
}

TEST(ProtectionPolicy, ProcessAndExecutableNamesCountAsMuchAsTheDisplayName) {
    // Panels and shells are named by their desktop entry or window class; the
    // kernel's process name and the executable still say what they are.
    const std::string critical =
        " is a critical system component. Quitting it could log you out or make your computer unresponsive.";
    struct Case {
        const char* name;
        std::optional<std::string> processName;
        const char* executable;
        std::optional<std::string> reason; // absent: allowed
    };
    // The reason always quotes the display name, even when the match came from processName or the
    // executable. Only the executable's last path component counts, so a folder named like a
    // panel, or a path ending in a slash, does not match. A name must equal a critical one; merely
    // containing one is not enough.
    const Case cases[] = {
        {"Panel", std::string("xfce4-panel"), "/opt/xfce/bin/panel-launcher", "Panel" + critical},
        {"Xfce4-panel", std::nullopt, "/usr/bin/xfce4-panel", "Xfce4-panel" + critical},
        {"Plasma", std::string("plasmashell"), "/usr/bin/plasmashell", "Plasma" + critical},
        {"Budgie Panel", std::string("budgie-panel"), "/usr/bin/budgie-panel", "Budgie Panel" + critical},
        {"Desktop", std::string("panel"), "/usr/bin/xfdesktop", "Desktop" + critical},
        // A name that only contains a critical one, or a folder named like one, is not one.
        {"Notes", std::string("xfce4-panel-notes"), "/usr/bin/xfce4-panel-notes", std::nullopt},
        {"Tool", std::string("tool"), "/usr/lib/mate-panel/tool", std::nullopt},
        {"Tool", std::string("tool"), "/usr/bin/", std::nullopt},
    };
    for (const auto& c : cases) {
        // processName is the seventh field. The display name, passed second, is the one the reason
        // quotes.
        const ProcessFacts facts{500, c.name, std::string(c.executable), 501, 501, 400, c.processName};
        EXPECT_EQ(ProtectionPolicy::evaluate(facts).reason(), c.reason) << c.name << " " << c.executable;
    }
}
