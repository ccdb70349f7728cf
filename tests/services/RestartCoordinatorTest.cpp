/*
 * Tests RestartCoordinator, which publishes a restart as a sequence of phases. The normal path is
 * quitting, a countdown of waiting(15) down to waiting(1) with one wait per step, then relaunching
 * and finished. If the countdown runs out the flow stops at quitTimedOut, and forceQuitAndContinue
 * then goes through forceQuitting to the relaunch. Most tests drive it with a ScriptedProcess
 * whose answers and exit point are set per case, use millisecond timings, and record each
 * phaseChanged emission through PhaseLog to compare whole sequences. The last two tests use the
 * real operations on a fixture application.
 */
#include "app/services/RestartCoordinator.h"

#include "platform/applications/RunningApplication.h"

#include "tests/support/FixtureProcess.h"
#include "tests/support/ProcessControlSupport.h"
#include "tests/support/ScriptedProcess.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include <ostream>
#include <vector>

namespace paneprobe {

// Defined in paneprobe rather than the anonymous namespace because gtest finds PrintTo by
// argument-dependent lookup in Phase's namespace. It makes failure messages and PrintToString show
// the kind along with its seconds, new pid or message.
void PrintTo(const RestartCoordinator::Phase& phase, std::ostream* out) {
    using Kind = RestartCoordinator::Phase::Kind;
    switch (phase.kind()) {
    case Kind::waiting:
        *out << "waiting " << phase.secondsLeft();
        break;
    case Kind::finished:
        *out << "finished " << phase.newPID();
        break;
    case Kind::failed:
        *out << "failed \"" << phase.message() << "\"";
        break;
    case Kind::idle:
        *out << "idle";
        break;
    case Kind::quitting:
        *out << "quitting";
        break;
    case Kind::quitTimedOut:
        *out << "quitTimedOut";
        break;
    case Kind::forceQuitting:
        *out << "forceQuitting";
        break;
    case Kind::relaunching:
        *out << "relaunching";
        break;
    }
}

namespace {

using namespace std::chrono_literals;
using Phase = RestartCoordinator::Phase;
using Phases = std::vector<Phase>;
using ProcessManagementService::ActionError;
using ProcessManagementService::ActionResult;
using ProcessManagementService::RelaunchResult;
using test::runFor;
using test::runUntil;

using test::kNewPID;
using test::ScriptedProcess;
// Millisecond timings so the fifteen-step countdown ends quickly. waitStep and forceWait are read
// back below to check which timeout each wait used.
const RestartCoordinator::Timing kQuick{5ms, 20ms, 10ms};

ProcessDetails fixtureLikeDetails() {
    ProcessDetails details;
    details.pid = 31337;
    // The expected error texts start with this name, as in "Fixture is still running after Force
    // Quit.".
    details.name = "Fixture";
    return details;
}

// Every phase the coordinator publishes, in order.
struct PhaseLog {
    // The coordinator is the connection context, so the slot is dropped when it is destroyed.
    // phase() is read at emission time, so each entry is the phase just published.
    explicit PhaseLog(RestartCoordinator& coordinator) {
        QObject::connect(&coordinator, &RestartCoordinator::phaseChanged, &coordinator,
                         [this, &coordinator] { phases.push_back(coordinator.phase()); });
    }
    Phases phases;
};

// countdown(15, 13) gives waiting(15), waiting(14), waiting(13); from below to gives no entries.
Phases countdown(int from, int to) {
    Phases phases;
    for (int n = from; n >= to; --n)
        phases.push_back(Phase::waiting(n));
    return phases;
}

Phases concat(std::initializer_list<Phases> parts) {
    Phases all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool settled(const RestartCoordinator& coordinator) {
    auto kind = coordinator.phase().kind();
    // quitTimedOut counts as settled because the flow stops there until forceQuitAndContinue or
    // cancel is called.
    return kind == Phase::Kind::finished || kind == Phase::Kind::failed || kind == Phase::Kind::quitTimedOut;
}

TEST(RestartCoordinator, StartsIdle) {
    ScriptedProcess process;
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    EXPECT_EQ(coordinator.phase(), Phase::idle());
    EXPECT_EQ(coordinator.details().name, "Fixture");
    EXPECT_FALSE(coordinator.onFinished);
}

TEST(RestartCoordinator, QuickExitRelaunches) {
    ScriptedProcess process;
    // The process exits on its first wait, so only waiting(15) appears before the relaunch.
    process.exitsOnWait = 1;
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    PhaseLog log(coordinator);
    int finishedCalls = 0;
    coordinator.onFinished = [&] {
        // onFinished runs only after the phase has already become finished(kNewPID).
        EXPECT_EQ(coordinator.phase(), Phase::finished(kNewPID));
        ++finishedCalls;
    };
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    // The extra 50ms lets a late emission or a second onFinished call appear before the counts are
    // checked.
    runFor(50ms);
    EXPECT_EQ(log.phases, (Phases{Phase::quitting(), Phase::waiting(15), Phase::relaunching(),
                                  Phase::finished(kNewPID)}));
    EXPECT_EQ(finishedCalls, 1);
    // One wait only, with the countdown step as its timeout.
    EXPECT_EQ(process.waitTimeouts, std::vector<std::chrono::milliseconds>{kQuick.waitStep});
}

TEST(RestartCoordinator, FailuresEndTheFlow) {
    struct Case {
        const char* what;
        std::function<void(ScriptedProcess&)> script;
        Phases expected;
        int waits;
    };
    const ActionError refused{"Fixture did not accept the quit request."};
    const ActionError forceFailed{"Could not force quit (Operation not permitted)."};
    const ActionError relaunchFailed{
        "The application at /x/Fixture.app is no longer the one that was running."};
    const Case cases[] = {
        {"quit refused",
         [&](ScriptedProcess& p) { p.quitAnswer = ActionResult::failure(refused); },
         {Phase::quitting(), Phase::failed(refused.message)},
         0},
        {"relaunch fails",
         [&](ScriptedProcess& p) {
             // The process exits on the third wait, so the countdown shows 15, 14 and 13 and three
             // waits are counted.
             p.exitsOnWait = 3;
             p.relaunchAnswer = RelaunchResult::failure(relaunchFailed);
         },
         concat({{Phase::quitting()},
                 countdown(15, 13),
                 {Phase::relaunching(), Phase::failed(relaunchFailed.message)}}),
         3},
    };
    // A refused quit fails without any wait. A relaunch error after a normal exit fails with that
    // error's message. Neither case calls onFinished.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedProcess process;
        c.script(process);
        RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
        PhaseLog log(coordinator);
        bool finished = false;
        coordinator.onFinished = [&] { finished = true; };
        coordinator.start();
        ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
        runFor(50ms);
        EXPECT_EQ(log.phases, c.expected);
        EXPECT_EQ(process.waitCalls, c.waits);
        EXPECT_FALSE(finished);
    }

    // The force flow's failures.
    const std::pair<std::function<void(ScriptedProcess&)>, Phase> forceCases[] = {
        {[&](ScriptedProcess& p) { p.forceAnswer = ActionResult::failure(forceFailed); },
         Phase::failed(forceFailed.message)},
        {[](ScriptedProcess& p) { p.exitsAfterForce = false; },
         Phase::failed("Fixture is still running after Force Quit.")},
    };
    // The default ScriptedProcess never exits on a wait, so each case first runs out to
    // quitTimedOut. The log is attached only afterwards, so it holds just the force phases.
    for (const auto& [script, last] : forceCases) {
        ScriptedProcess process;
        script(process);
        RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
        coordinator.start();
        ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
        ASSERT_EQ(coordinator.phase(), Phase::quitTimedOut());
        PhaseLog log(coordinator);
        coordinator.forceQuitAndContinue();
        ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
        EXPECT_EQ(log.phases, (Phases{Phase::forceQuitting(), last}));
        // A failed force quit never reaches the relaunch.
        EXPECT_EQ(process.relaunchCalls, 0);
    }
}

TEST(RestartCoordinator, CountdownRunsOutThenForceQuitContinues) {
    ScriptedProcess process;
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    PhaseLog log(coordinator);
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 10s));
    runFor(50ms);
    EXPECT_EQ(log.phases, concat({{Phase::quitting()}, countdown(15, 1), {Phase::quitTimedOut()}}));
    // All fifteen waits happen without an exit, and nothing is force quit until asked.
    EXPECT_EQ(process.waitCalls, 15);
    EXPECT_EQ(process.forceCalls, 0);

    // start() from quitTimedOut is ignored.
    coordinator.start();
    EXPECT_EQ(coordinator.phase(), Phase::quitTimedOut());

    log.phases.clear();
    coordinator.forceQuitAndContinue();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    EXPECT_EQ(log.phases, (Phases{Phase::forceQuitting(), Phase::relaunching(), Phase::finished(kNewPID)}));
    // The wait after the force quit uses forceWait rather than the countdown step.
    EXPECT_EQ(process.waitTimeouts.back(), kQuick.forceWait);
    // The force flow sends no second quit request.
    EXPECT_EQ(process.quitCalls, 1);
}

TEST(RestartCoordinator, StartAndForceQuitAreIgnoredWhileWaiting) {
    ScriptedProcess process;
    process.exitsOnWait = 10;
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    PhaseLog log(coordinator);
    std::optional<Phase> afterCalls;
    QObject::connect(&coordinator, &RestartCoordinator::phaseChanged, &coordinator, [&] {
        // Both calls are made re-entrantly from inside the handler at waiting(7) and must leave
        // the phase unchanged.
        if (coordinator.phase() == Phase::waiting(7) && !afterCalls) {
            coordinator.start();
            coordinator.forceQuitAndContinue();
            afterCalls = coordinator.phase();
        }
    });
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    EXPECT_EQ(afterCalls, Phase::waiting(7));
    EXPECT_EQ(
        log.phases,
        concat({{Phase::quitting()}, countdown(15, 6), {Phase::relaunching(), Phase::finished(kNewPID)}}));
    EXPECT_EQ(process.quitCalls, 1);
    EXPECT_EQ(process.forceCalls, 0);
}

// cancel() in each phase of the flows: the phase becomes idle and the flow
// changes nothing more, except a relaunch under way, which still finishes.
TEST(RestartCoordinator, CancelFromEveryPhase) {
    struct Case {
        Phase at;
        Phases tail; // the phases from `at` on
        int quitCalls;
        int relaunchCalls;
    };
    // Cancelling at quitting comes before the quit request, hence no quit calls. Cancelling at
    // relaunching publishes idle but the relaunch still finishes. Cancelling at finished publishes
    // nothing.
    const Case cases[] = {
        {Phase::quitting(), {Phase::quitting(), Phase::idle()}, 0, 0},
        {Phase::waiting(15), {Phase::waiting(15), Phase::idle()}, 1, 0},
        {Phase::waiting(1), {Phase::waiting(1), Phase::idle()}, 1, 0},
        {Phase::quitTimedOut(), {Phase::quitTimedOut(), Phase::idle()}, 1, 0},
        {Phase::forceQuitting(), {Phase::forceQuitting(), Phase::idle()}, 1, 0},
        {Phase::relaunching(), {Phase::relaunching(), Phase::idle(), Phase::finished(kNewPID)}, 1, 1},
        {Phase::finished(kNewPID), {Phase::finished(kNewPID)}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at));
        ScriptedProcess process;
        // The force wait would fail on its own; the relaunch cases need an exit.
        const bool exits = c.at.kind() == Phase::Kind::relaunching || c.at.kind() == Phase::Kind::finished;
        // With 2 the process exits on the second wait, after waiting(14); with 0 it never exits
        // and the countdown runs out.
        process.exitsOnWait = exits ? 2 : 0;
        process.exitsAfterForce = false;
        RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
        PhaseLog log(coordinator);
        bool cancelled = false;
        QObject::connect(&coordinator, &RestartCoordinator::phaseChanged, &coordinator, [&] {
            if (!cancelled && coordinator.phase() == c.at) {
                cancelled = true;
                coordinator.cancel();
            }
        });
        // For the force case, forceQuitAndContinue is queued on a zero-delay timer once
        // quitTimedOut is published, so it runs from the event loop after that emission returns.
        if (c.at.kind() == Phase::Kind::forceQuitting)
            QObject::connect(&coordinator, &RestartCoordinator::phaseChanged, &coordinator, [&] {
                if (coordinator.phase() == Phase::quitTimedOut())
                    QTimer::singleShot(0, &coordinator, [&] { coordinator.forceQuitAndContinue(); });
            });
        coordinator.start();
        ASSERT_TRUE(runUntil([&] { return cancelled; }, 5s));
        // 200ms gives any phase the flow would still publish after cancel time to reach the log.
        runFor(200ms);
        ASSERT_GE(log.phases.size(), c.tail.size());
        // Only the tail is compared, since the phases before `at` differ from case to case.
        EXPECT_EQ(Phases(log.phases.end() - c.tail.size(), log.phases.end()), c.tail);
        EXPECT_EQ(process.quitCalls, c.quitCalls);
        EXPECT_EQ(process.relaunchCalls, c.relaunchCalls);
        EXPECT_EQ(process.forceCalls, 0);
    }
}

TEST(RestartCoordinator, CancelKeepsFailedAndStartBeginsAgain) {
    ScriptedProcess process;
    process.quitAnswer = ActionResult::failure(ActionError{"Fixture did not accept the quit request."});
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    coordinator.cancel();
    // cancel() leaves a failed phase as it is.
    EXPECT_EQ(coordinator.phase(), Phase::failed("Fixture did not accept the quit request."));

    process.quitAnswer = ActionResult(std::monostate{});
    // waitCalls counts across runs, so one past it makes the next wait the one where the process
    // exits.
    process.exitsOnWait = process.waitCalls + 1;
    coordinator.start();
    // start() publishes quitting before returning.
    EXPECT_EQ(coordinator.phase(), Phase::quitting());
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    EXPECT_EQ(coordinator.phase(), Phase::finished(kNewPID));
}

// A relaunch that failed (a launcher whose program never showed a window)
// can be tried again by the same coordinator: the process is gone, so there
// is nothing to quit and the flow goes straight to opening the application.
// A new coordinator on the same recorded process opens nothing: that process
// may have been restarted already, and a second copy would run beside it.
TEST(RestartCoordinator, OnlyItsOwnFailedRelaunchIsTriedAgain) {
    const ActionError relaunchFailed{"Could not relaunch Fixture: The application did not finish launching "
                                     "within 30 seconds."};
    ScriptedProcess process;
    process.exitsOnWait = 1;
    process.relaunchAnswer = RelaunchResult::failure(relaunchFailed);
    RestartCoordinator coordinator(fixtureLikeDetails(), process.operations(), kQuick);
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
    ASSERT_EQ(coordinator.phase(), Phase::failed(relaunchFailed.message));

    // With exitedBefore set, the same coordinator's retry goes from quitting straight to
    // relaunching, with no countdown.
    process.exitedBefore = true;
    process.relaunchAnswer = RelaunchResult(kNewPID);
    const int quitCalls = process.quitCalls;
    {
        PhaseLog log(coordinator);
        coordinator.start();
        ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 5s));
        EXPECT_EQ(log.phases, (Phases{Phase::quitting(), Phase::relaunching(), Phase::finished(kNewPID)}));
    }
    EXPECT_EQ(process.relaunchCalls, 2);

    // The restart asked for again from the detail pane, after Done.
    RestartCoordinator fresh(fixtureLikeDetails(), process.operations(), kQuick);
    PhaseLog log(fresh);
    fresh.start();
    ASSERT_TRUE(runUntil([&] { return settled(fresh); }, 5s));
    runFor(50ms);
    EXPECT_EQ(log.phases, (Phases{Phase::quitting(), Phase::failed("The process has already exited.")}));
    // Neither the retry nor the new coordinator sent a quit request. The new one fails with
    // "already exited" and relaunches nothing.
    EXPECT_EQ(process.quitCalls, quitCalls);
    EXPECT_EQ(process.relaunchCalls, 2);
}

TEST(RestartCoordinator, FlowsEndQuietlyWhenTheCoordinatorIsGone) {
    const Phase stops[] = {Phase::quitting(), Phase::waiting(3), Phase::relaunching()};
    for (const auto& at : stops) {
        SCOPED_TRACE(::testing::PrintToString(at));
        ScriptedProcess process;
        // For the relaunching stop the process exits on its first wait so the flow gets that far;
        // for the others it never exits.
        process.exitsOnWait = at.kind() == Phase::Kind::relaunching ? 1 : 0;
        auto* coordinator = new RestartCoordinator(fixtureLikeDetails(), process.operations(), kQuick);
        QPointer<RestartCoordinator> watch(coordinator);
        QObject::connect(coordinator, &RestartCoordinator::phaseChanged, coordinator, [coordinator, at] {
            if (coordinator->phase() == at)
                coordinator->deleteLater();
        });
        coordinator->start();
        // The QPointer becomes null once the coordinator has been deleted.
        ASSERT_TRUE(runUntil([&] { return watch.isNull(); }, 5s));
        const int waits = process.waitCalls;
        runFor(200ms);
        // After the deletion no wait is made and no relaunch happens, even when stopped at
        // relaunching.
        EXPECT_EQ(process.waitCalls, waits);
        EXPECT_EQ(process.relaunchCalls, 0);
    }
}

// The real thing: the fixture quits, and a new one is opened from its bundle.
TEST(RestartCoordinator, RestartsTheFixture) {
    if (test::runsAsRoot())
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = test::inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);

    // Only the details are given, so the coordinator uses its default operations and timing.
    RestartCoordinator coordinator(*details);
    PhaseLog log(coordinator);
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 30s));
    ASSERT_EQ(coordinator.phase().kind(), Phase::Kind::finished)
        << ::testing::PrintToString(coordinator.phase());
    test::LaunchedProcess launched(coordinator.phase().newPID());
    // The countdown ticks once a second while the fixture quits: a slow quit
    // shows more of it.
    Phases expected{Phase::quitting()};
    // The loop adds one waiting phase for each log entry beyond quitting, relaunching and
    // finished. For a log of five phases it adds waiting(15) and waiting(14).
    for (int left = 15; expected.size() + 2 < log.phases.size() && left > 0; --left)
        expected.push_back(Phase::waiting(left));
    expected.push_back(Phase::relaunching());
    expected.push_back(Phase::finished(coordinator.phase().newPID()));
    EXPECT_EQ(log.phases, expected);
    // At least one countdown tick is required.
    EXPECT_EQ(log.phases.at(1), Phase::waiting(15));
    EXPECT_NE(coordinator.phase().newPID(), fixture.pid());
    EXPECT_TRUE(fixture.waitForExit(10s));
    auto app = RunningApplications::withProcessIdentifier(coordinator.phase().newPID());
    ASSERT_TRUE(app);
    // The relaunched application must carry the same bundle identifier as the one that quit.
    EXPECT_EQ(app->bundleIdentifier(), details->bundleIdentifier);
}

TEST(RestartCoordinator, ForceQuitsAFixtureThatRefusesToQuit) {
    if (test::runsAsRoot())
        GTEST_SKIP()
            << "The protection policy refuses root's processes; scripts/test runs this as a normal user";
    test::FixtureProcess fixture({"--refuse-quit"});
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    auto details = test::inspectedDetails(fixture.pid());
    ASSERT_TRUE(details);

    // Short countdown steps; the force wait and the pause as in the program.
    RestartCoordinator coordinator(*details, RestartCoordinator::Operations::system(),
                                   RestartCoordinator::Timing{50ms, 5000ms, 400ms});
    PhaseLog log(coordinator);
    coordinator.start();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 30s));
    // The fixture refuses to quit, so the full countdown runs out and it is still running
    // afterwards.
    EXPECT_EQ(log.phases, concat({{Phase::quitting()}, countdown(15, 1), {Phase::quitTimedOut()}}));
    EXPECT_TRUE(fixture.isRunning());

    log.phases.clear();
    coordinator.forceQuitAndContinue();
    ASSERT_TRUE(runUntil([&] { return settled(coordinator); }, 30s));
    ASSERT_EQ(coordinator.phase().kind(), Phase::Kind::finished)
        << ::testing::PrintToString(coordinator.phase());
    test::LaunchedProcess launched(coordinator.phase().newPID());
    // After the force quit the flow goes straight to relaunching and ends in finished with the new
    // pid.
    EXPECT_EQ(log.phases, (Phases{Phase::forceQuitting(), Phase::relaunching(), coordinator.phase()}));
    EXPECT_TRUE(fixture.waitForExit(10s));
    EXPECT_NE(coordinator.phase().newPID(), fixture.pid());
}

} // namespace
} // namespace paneprobe
