#include "platform/process/ProcFs.h"

#include "core/ProtectionPolicy.h"
#include "core/SystemProfile.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <csignal>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paneprobe {
namespace {

std::uint64_t nowMicros() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

TEST(ProcFsParse, StatFields) {
    const std::string tail = " 1 1 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 98765 1000 200";
    for (std::string malformed :
         {std::string("42 (bash) S 7"), std::string(), std::string("no parentheses at all"),
          std::string("44 (x) S notanumber") + tail, std::string("45 )x( S 7") + tail})
        EXPECT_FALSE(ProcFs::parseStat(malformed)) << malformed;

    auto plain = ProcFs::parseStat("42 (bash) S 7" + tail);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->comm, "bash");
    EXPECT_EQ(plain->ppid, 7);
    EXPECT_EQ(plain->startTicks, 98765u);

    // A name may hold blanks and parentheses of its own.
    auto tricky = ProcFs::parseStat("43 (a) b (c) S 9" + tail + "\n");
    ASSERT_TRUE(tricky);
    EXPECT_EQ(tricky->comm, "a) b (c");
    EXPECT_EQ(tricky->ppid, 9);
    EXPECT_EQ(tricky->startTicks, 98765u);
}

TEST(ProcFsParse, StateAfterTheName) {
    const std::pair<const char*, std::optional<char>> cases[] = {
        {"42 (sleep) S 1 42 42 0 -1", 'S'}, {"42 (odd) name) Z 1 42", 'Z'}, {"42 (a b) R 1", 'R'},
        {"42 (sleep)", std::nullopt},       {"42 sleep S 1", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [stat, state] : cases)
        EXPECT_EQ(ProcFs::parseState(stat), state) << stat;
}

TEST(ProcFsParse, StatusBootTimeAndStatm) {
    EXPECT_EQ(ProcFs::parseBootTime("cpu  1 2 3\nctxt 99\nbtime 1700000000\nprocesses 5\n"), 1700000000u);
    EXPECT_EQ(ProcFs::parseBootTime("cpu  1 2 3\n"), std::nullopt);

    EXPECT_EQ(ProcFs::parseResidentPages("5000 1234 300 1 0 800 0\n"), 1234u);
    EXPECT_EQ(ProcFs::parseResidentPages("5000"), std::nullopt);

    using Args = std::vector<std::string>;
    // Each argument ends with a NUL byte; the last one here is empty.
    constexpr char cmdline[] = "python3\0tool.py\0a b\0\0";
    EXPECT_EQ(ProcFs::parseCommandLine(std::string_view(cmdline, sizeof cmdline - 1)),
              (Args{"python3", "tool.py", "a b", ""}));
    EXPECT_EQ(ProcFs::parseCommandLine(""), Args{});
}

// The owner the protection rules judge is the effective user; a process that
// holds root in any of its ids counts as root.
TEST(ProcFsParse, OwnerIsTheEffectiveUser) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"Name:\tx\nUid:\t1000\t1000\t1000\t1000\nGid:\t5\t5\t5\t5\n", 1000u},
        // A setuid-root program started by the user.
        {"Uid:\t1000\t0\t0\t0\n", 0u},
        // Root that set its effective id to the user's keeps root in reserve.
        {"Uid:\t0\t1000\t0\t1000\n", 0u},
        {"Uid:\t1000\t1000\t0\t1000\n", 0u},
        // Setuid to another user: that user owns it.
        {"Uid:\t1000\t5\t5\t5\n", 5u},
        {"Name:\tx\n", std::nullopt},
        {"Uid:\t\n", std::nullopt},
        {"Uid:\t1000\n", std::nullopt},
        {"Uid:\t1000\tx\t1000\t1000\n", std::nullopt},
    };
    for (const auto& [status, owner] : cases)
        EXPECT_EQ(ProcFs::parseOwnerUid(status), owner) << status;

    // The protection policy refuses a setuid-root program like root.
    ProcessFacts facts;
    facts.pid = 4242;
    facts.name = "Tool";
    facts.executablePath = "/home/user/bin/tool";
    facts.currentUID = 1000;
    facts.ownPID = 1;
    facts.uid = ProcFs::parseOwnerUid("Uid:\t1000\t0\t0\t0\n");
    EXPECT_EQ(ProtectionPolicy::evaluate(facts, SystemProfile::linuxDesktop()).reason(),
              "Tool runs as root. Paneprobe never asks for administrator privileges.");
}

TEST(ProcFsParse, StartMicrosKeepsTheFraction) {
    EXPECT_EQ(ProcFs::startMicros(1'700'000'000, 12'345, 100), 1'700'000'123'450'000u);
    EXPECT_EQ(ProcFs::startMicros(10, 1, 3), 10'333'333u);
    EXPECT_EQ(ProcFs::startMicros(10, 5, 0), 10'000'000u);
}

TEST(ProcFsLive, ThisProcess) {
    auto record = ProcFs::record(getpid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, getpid());
    EXPECT_EQ(record->ppid, getppid());
    EXPECT_EQ(record->uid, getuid());
    // Started before now, and not long ago: tests run for minutes at most.
    EXPECT_LE(record->startMicros, nowMicros());
    EXPECT_GT(record->startMicros, nowMicros() - 3'600'000'000ull);
    // The start time is an identity key: two reads agree.
    EXPECT_EQ(ProcFs::record(getpid())->startMicros, record->startMicros);
    EXPECT_EQ(ProcFs::startMicros(getpid()), record->startMicros);

    EXPECT_EQ(ProcFs::executablePath(getpid()), std::filesystem::canonical("/proc/self/exe").string());
    auto resident = ProcFs::residentBytes();
    ASSERT_TRUE(resident);
    EXPECT_GT(*resident, 0u);
}

TEST(ProcFsLive, ChildProcessAndItsExit) {
    test::ChildProcess child("/bin/sleep");
    ASSERT_GT(child.pid(), 0);
    auto own = ProcFs::record(getpid());
    auto record = ProcFs::record(child.pid());
    ASSERT_TRUE(own);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ppid, getpid());
    EXPECT_EQ(record->uid, getuid());
    EXPECT_GE(record->startMicros, own->startMicros);
    EXPECT_EQ(ProcFs::executablePath(child.pid()), std::filesystem::canonical("/bin/sleep").string());
    // The exec may not have happened yet right after the spawn, and it sets
    // the new name before the new arguments.
    const std::vector<std::string> arguments{"/bin/sleep", "60"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ProcFs::name(child.pid()) != "sleep" || ProcFs::commandLine(child.pid()) != arguments) &&
           std::chrono::steady_clock::now() < deadline)
        usleep(5000);
    EXPECT_EQ(ProcFs::name(child.pid()), "sleep");
    EXPECT_EQ(ProcFs::commandLine(child.pid()), arguments);

    pid_t gone = child.pid();
    child.stop();
    EXPECT_FALSE(ProcFs::record(gone));
    EXPECT_FALSE(ProcFs::startMicros(gone));
    EXPECT_FALSE(ProcFs::executablePath(gone));
    EXPECT_FALSE(ProcFs::name(gone));
    EXPECT_TRUE(ProcFs::commandLine(gone).empty());
}

// A child that has given itself `name` and waits to be killed; -1 when it
// could not be started.
pid_t namedChild(const char* name) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_NAME, name, 0, 0, 0);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;)
            pause();
    }
    char byte = 0;
    const bool named = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    return named ? child : -1;
}

// A process may give itself any name; the record gets valid UTF-8.
TEST(ProcFsLive, NamesThatAreNotUtf8) {
    const pid_t child = namedChild("bad\xFF\xFE");
    ASSERT_GT(child, 0);
    EXPECT_EQ(ProcFs::name(child), "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Inside a StatScope the name comes from the stat file: the same as comm's,
// odd names included. A scope keeps one answer per pid while it lives; the
// next one sees a process that has ended meanwhile as gone.
TEST(ProcFsLive, StatScopeNamesAndLetsGoOfAnEndedProcess) {
    for (const char* name : {"bad\xFF\xFE", "a) (b", "two words", "x)"}) {
        SCOPED_TRACE(name);
        const pid_t child = namedChild(name);
        ASSERT_GT(child, 0);
        const auto comm = ProcFs::name(child);
        const auto start = ProcFs::startMicros(child);
        ASSERT_TRUE(comm);
        ASSERT_TRUE(start);
        {
            const ProcFs::StatScope scope;
            EXPECT_EQ(ProcFs::name(child), comm);
            EXPECT_EQ(ProcFs::startMicros(child), start);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            EXPECT_EQ(ProcFs::startMicros(child), start);
        }
        const ProcFs::StatScope next;
        EXPECT_FALSE(ProcFs::startMicros(child));
        EXPECT_FALSE(ProcFs::processStat(child));
        EXPECT_FALSE(ProcFs::name(child));
    }
}

TEST(ProcFsLive, InvalidPids) {
    for (std::int32_t pid : {0, -1, -12345}) {
        EXPECT_FALSE(ProcFs::record(pid)) << pid;
        EXPECT_FALSE(ProcFs::startMicros(pid)) << pid;
        EXPECT_FALSE(ProcFs::executablePath(pid)) << pid;
        EXPECT_FALSE(ProcFs::name(pid)) << pid;
    }
}

TEST(UserDatabase, Names) {
    passwd* own = getpwuid(getuid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(UserDatabase::userName(getuid()), std::string(own->pw_name));
    EXPECT_EQ(UserDatabase::userName(0), "root");
    EXPECT_EQ(UserDatabase::userName(3'999'999'999u), std::nullopt);
}

} // namespace
} // namespace paneprobe
