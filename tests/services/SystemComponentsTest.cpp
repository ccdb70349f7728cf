// What counts as part of the system in a live session: the window manager
// and compositor that run it are critical whatever their names, while a
// packaged program of the user is an ordinary application.
#include "platform/desktop/SystemComponents.h"
#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "core/WindowClassifier.h"
#include "tests/support/ChildProcess.h"

#include "tests/support/ProcessControlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace paneprobe {
namespace {

// The tail of validate's refusal for a critical component, appended after the process name, as in
// "openbox" + kCritical.
const std::string kCritical =
    " is a critical system component. Quitting it could log you out or make your computer unresponsive.";

// Polls (the selection owner and the window list send us no events).
template <class Predicate> bool eventually(Predicate predicate) {
    // Up to 200 tries 50 ms apart, about 10 seconds. The final check after the loop counts a
    // condition that turned true during the last sleep.
    for (int i = 0; i < 200; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return predicate();
}

// Returns "no details" when metadata cannot be read, an empty string when validate accepts, and
// the refusal message otherwise, so "" means accepted.
std::string refusal(std::int32_t pid) {
    const auto details = ProcessMetadataService::details(pid, std::nullopt);
    if (!details)
        return "no details";
    const auto result = ProcessManagementService::validate(*details);
    return result ? std::string() : result.error().message;
}

TEST(SystemComponents, TheSessionsWindowManagerAndCompositorAreCritical) {
    if (test::runsAsRoot())
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    // openbox runs this session (scripts/xsession).
    const auto managers = SystemComponents::sessionPids();
    // Before picom starts, exactly one session pid is reported: the window manager.
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(refusal(managers.front()), "openbox" + kCritical);

    // picom is not among the critical names: only its running counts.
    test::ChildProcess picom("/usr/bin/picom", {"--backend", "xrender"});
    // picom is started with the xrender backend and must have a valid pid.
    ASSERT_GT(picom.pid(), 0);
    // picom counts only once it appears in sessionPids, that is, once it holds the compositor
    // selection.
    ASSERT_TRUE(eventually([&] {
        const auto pids = SystemComponents::sessionPids();
        return std::find(pids.begin(), pids.end(), picom.pid()) != pids.end();
    })) << "picom did not take the compositor selection";
    EXPECT_EQ(refusal(picom.pid()), "picom" + kCritical);
    // OwnerDirectory marks the compositor's owner as a system owner, agreeing with the refusal
    // above.
    EXPECT_TRUE(OwnerDirectory().info(picom.pid(), "picom").traits.isSystem);
    picom.stop();
}

TEST(SystemComponents, APackagedProgramOfTheUserIsAnOrdinaryApplication) {
    if (test::runsAsRoot())
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    // xmessage shows a plain window at a fixed position, standing for an ordinary packaged
    // program.
    test::ChildProcess xmessage("/usr/bin/xmessage", {"-geometry", "+300+300", "Packaged"});
    ASSERT_GT(xmessage.pid(), 0);
    std::vector<WindowInfo> windows;
    // Polls until one of xmessage's windows is listed. The last list is kept, because owners() and
    // the classification below use it.
    ASSERT_TRUE(eventually([&] {
        windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, true);
        return std::any_of(windows.begin(), windows.end(),
                           [&](const WindowInfo& w) { return w.ownerPID == xmessage.pid(); });
    }));
    // An empty string means validate accepts quitting it.
    EXPECT_EQ(refusal(xmessage.pid()), "");

    OwnerDirectory directory;
    const auto owners = directory.owners(windows);
    const auto& owner = owners.at(xmessage.pid());
    EXPECT_FALSE(owner.traits.isSystem);
    const auto displays = DisplayService::displays();
    // Every window xmessage owns must be classified as anything but a system window.
    for (const WindowInfo& window : windows) {
        if (window.ownerPID != xmessage.pid())
            continue;
        const auto traits = WindowClassifier::traits(window, owner.traits, displays);
        EXPECT_NE(WindowClassifier::category(traits, window.layer), WindowCategory::system);
    }
}

// The distribution's name as os-release gives it, with the kernel's version.
TEST(SystemComponents, SystemVersion) {
    struct Case {
        const char* name;
        std::string_view osRelease;
        std::string_view kernel;
        std::string expected;
    };
    // The kernel release is cut at its first '-', so "6.1.0-18-amd64" gives "6.1.0". A missing or
    // empty PRETTY_NAME falls back to "Linux", and an empty kernel drops the ", kernel" part.
    const Case cases[] = {
        {"quoted", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm), kernel 6.1.0"},
        {"single-quoted, no final line feed", "PRETTY_NAME='Arch Linux'", "6.7.4-arch1-1",
         "Arch Linux, kernel 6.7.4"},
        {"unquoted", "PRETTY_NAME=Gentoo\n", "6.6.13-gentoo", "Gentoo, kernel 6.6.13"},
        {"escapes", "PRETTY_NAME=\"My \\\"Dev\\\" \\$OS\"\n", "6.1", "My \"Dev\" $OS, kernel 6.1"},
        {"a key that only ends alike", "XPRETTY_NAME=\"Wrong\"\n", "6.1.0", "Linux, kernel 6.1.0"},
        {"no file: the os-release default", "", "5.15.133.1-microsoft-standard-WSL2",
         "Linux, kernel 5.15.133.1"},
        {"empty name", "PRETTY_NAME=\"\"\n", "6.1.0", "Linux, kernel 6.1.0"},
        {"no kernel", "PRETTY_NAME=\"Fedora Linux 39\"\n", "", "Fedora Linux 39"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemComponents::systemVersion(c.osRelease, c.kernel), c.expected) << c.name;
    // The overload without arguments reads the host's own files, so only the shape of its result
    // is checked.
    EXPECT_NE(SystemComponents::systemVersion().find(", kernel "), std::string::npos);
}

} // namespace
} // namespace paneprobe
