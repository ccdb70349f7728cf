/*
 * Checks ForwardedWindows::reason over a table. A window's client-machine name is compared with
 * this host's name, and the owner is tested for being the ssh client. The result is either no
 * reason or a sentence naming the other computer and/or ssh. Each expected reason ends with the
 * same closing sentence. The rows cover letter case, short against fully qualified names,
 * localhost, a missing client machine, an empty host name, lookalike names, and clients whose pid
 * the server knows.
 */
#include "app/services/ForwardedWindows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace paneprobe {
namespace {

TEST(ForwardedWindows, ForeignMachineOrSshOwnerGetsTheReason) {
    const std::string only = ". Only the window itself can be closed from here.";
    const std::string prefix = "This window belongs to a program on another computer";
    struct Case {
        std::optional<std::string> clientMachine;
        std::string hostName;
        std::optional<std::string> processName;
        std::optional<std::string> executablePath;
        std::optional<std::string> reason;
        // False by default, so the rows before the last two need not spell it out.
        bool serverKnowsPid = false;
    };
    // Worked cases: "boxer" is foreign to "box" although it starts the same, and
    // "box.evil.example" is foreign to "box.example.org" although the first label matches. With an
    // empty host name, any client machine is foreign. ssh is recognised from the process name or
    // the executable path alone, but "sshfs" is not.
    const Case cases[] = {
        // This computer, in the forms programs write it.
        {std::nullopt, "box", "xclock", "/usr/bin/xclock", std::nullopt},
        {"box", "box", "xclock", "/usr/bin/xclock", std::nullopt},
        {"BOX", "box", "xclock", "/usr/bin/xclock", std::nullopt},
        {"box.example.org", "box", "xclock", "/usr/bin/xclock", std::nullopt},
        {"box", "box.example.org", "xclock", "/usr/bin/xclock", std::nullopt},
        {"localhost", "box", "xclock", "/usr/bin/xclock", std::nullopt},
        // Another computer.
        {"faraway", "box", "xclock", "/usr/bin/xclock", prefix + " (faraway)" + only},
        {"boxer", "box", "xclock", "/usr/bin/xclock", prefix + " (boxer)" + only},
        {"box.evil.example", "box.example.org", "xclock", "/usr/bin/xclock",
         prefix + " (box.evil.example)" + only},
        {"box", "", "xclock", "/usr/bin/xclock", prefix + " (box)" + only},
        // The local ssh client owns every window it forwards.
        {std::nullopt, "box", "ssh", "/usr/bin/ssh", prefix + ", shown through ssh" + only},
        {std::nullopt, "box", std::nullopt, "/usr/bin/ssh", prefix + ", shown through ssh" + only},
        {"faraway", "box", "ssh", std::nullopt, prefix + " (faraway), shown through ssh" + only},
        {std::nullopt, "box", "sshfs", "/usr/bin/sshfs", std::nullopt},
        // A client the server knows a pid of runs here, whatever host name
        // it gives (a container's); an ssh client still forwards.
        {"toolbox", "box", "xclock", "/usr/bin/xclock", std::nullopt, true},
        {"toolbox", "box", "ssh", "/usr/bin/ssh", prefix + ", shown through ssh" + only, true},
    };
    // SCOPED_TRACE labels any failure with the row's machine, host and owner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientMachine.value_or("(none)") + " on " + c.hostName + ", owner " +
                     c.processName.value_or("(none)"));
        ProcessDetails owner;
        owner.pid = 4242;
        owner.processName = c.processName;
        owner.executablePath = c.executablePath;
        // Only processName and executablePath vary per row; the rest of the owner stays default
        // apart from the pid.
        EXPECT_EQ(ForwardedWindows::reason(c.clientMachine, c.hostName, owner, c.serverKnowsPid), c.reason);
    }
}

} // namespace
} // namespace paneprobe
