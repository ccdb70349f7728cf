// The window detail model against the fixture application, as a normal user.
#include "tests/support/gui/DetailSupport.h"

#include "app/services/ProcessManagementService.h"
#include "platform/process/ProcFs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XTestClient.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <csignal>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::DetailFixture;
using test::loaded;
using test::makeModel;
using test::property;
using test::runFor;
using test::runUntil;

// One fixture for the tests that only look.
class WindowDetailModelLookTest : public ::testing::Test {
  protected:
    // One DetailFixture serves every test in this suite: it is created before the first test and
    // deleted after the last, so these tests may only look at the fixture process and must never
    // quit, close or restart it.
    static void SetUpTestSuite() { fixture = new DetailFixture(); }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    // A failed ASSERT here ends the current test before its body runs, so each test body can rely
    // on a started fixture and a found main window.
    void SetUp() override {
        ASSERT_TRUE(fixture->process.started()) << fixture->process.launchError();
        auto found = fixture->window();
        ASSERT_TRUE(found);
        main = *found;
    }

    // Owned by the suite through SetUpTestSuite and TearDownTestSuite, and null outside them.
    static DetailFixture* fixture;
    // A fresh copy of the fixture's main window for each test, taken in SetUp.
    WindowInfo main;
};

DetailFixture* WindowDetailModelLookTest::fixture = nullptr;

TEST_F(WindowDetailModelLookTest, BeforeTheLoadTheWindowFactsAreThereAndTheProcessFactsAreNot) {
    auto model = makeModel(main);
    EXPECT_TRUE(model->loading());
    EXPECT_FALSE(model->hasLoadTask());
    EXPECT_FALSE(model->process());
    EXPECT_FALSE(model->stillExists());
    // Until a load finishes, closing is reported as unavailable with a "Checking…" reason, and
    // protection blocks for lack of process facts.
    EXPECT_EQ(model->closeAvailability(), AccessibilityWindowService::Match::unavailable("Checking…"));
    EXPECT_EQ(model->protection(), Protection::blocked("Process information is not available."));

    const DetailProperty* id = property(*model, "win.id");
    ASSERT_NE(id, nullptr);
    // The decimal ID, and the hexadecimal one xwininfo prints.
    QProcess xwininfo;
    // xwininfo is an independent source for the hexadecimal form. It gets up to 10 s to finish,
    // and its "Window id:" line gives the expected text in parentheses.
    xwininfo.start("xwininfo", {"-id", QString::number(main.id)});
    ASSERT_TRUE(xwininfo.waitForFinished(10000));
    const QRegularExpressionMatch printed = QRegularExpression("Window id: (0x[0-9a-f]+)")
                                                .match(QString::fromUtf8(xwininfo.readAllStandardOutput()));
    ASSERT_TRUE(printed.hasMatch());
    // For example, id 12582913 is expected to read "12582913 (0xc00001)".
    EXPECT_EQ(id->value, std::to_string(main.id) + " (" + printed.captured(1).toStdString() + ")");
    // These rows need process facts, so before the load each of them is present but marked
    // unavailable.
    for (const char* key : {"app.bundleID", "app.path", "proc.exe"}) {
        const DetailProperty* row = property(*model, key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->source, DetailProperty::Source::unavailable) << key;
    }
    // The observations are there before the facts: the fixture's main
    // window shares the snapshot with nothing, so nothing is a twin.
    EXPECT_EQ(model->appName(), main.ownerName.value());
}

TEST_F(WindowDetailModelLookTest, LoadGathersOnceAndFillsEverythingIn) {
    test::CountingGatherer counter;
    auto options = test::quickOptions();
    // The counting gatherer replaces the real detail gathering, so the test can count how many
    // gathers the model started.
    options.gatherDetails = counter.gatherer();
    auto model = makeModel(main, options);
    QSignalSpy loadingSpy(model.get(), &WindowDetailModel::loadingChanged);
    QSignalSpy processSpy(model.get(), &WindowDetailModel::processChanged);

    // Two load calls in a row while the first is still running must not start a second gather.
    model->load();
    model->load();
    ASSERT_TRUE(runUntil([&] { return !model->loading(); }, 10s));
    // A load after the first one has finished must not gather again either. The 200 ms run gives
    // any stray gather time to show up in the count.
    model->load();
    runFor(200ms);

    EXPECT_EQ(counter.calls->load(), 1);
    // Exactly one loadingChanged and one processChanged signal: the single finished load flips
    // loading once and sets the process once.
    EXPECT_EQ(loadingSpy.count(), 1);
    EXPECT_EQ(processSpy.count(), 1);
    ASSERT_TRUE(model->process());
    EXPECT_EQ(model->process()->pid, fixture->process.pid());
    EXPECT_EQ(model->process()->bundlePath, test::FixtureProcess::bundlePath());
    EXPECT_EQ(model->stillExists(), true);
    EXPECT_EQ(model->closeAvailability(), AccessibilityWindowService::Match::unique());
    // As root, the protection policy refuses every process here, so the allowed check only holds
    // for a normal user.
    if (!test::runsAsRoot()) {
        EXPECT_TRUE(model->protection().isAllowed()) << model->protection().reason().value_or("");
    }
    // After the load, the app name comes from the gathered process name rather than from the
    // window's owner name.
    EXPECT_EQ(model->appName(), model->process()->name);
    EXPECT_EQ(property(*model, "app.path")->value, test::FixtureProcess::bundlePath());
    EXPECT_FALSE(model->icon().isNull());
}

TEST_F(WindowDetailModelLookTest, TwinsCannotBeClosedAlone) {
    auto twin = fixture->window("Twin A");
    ASSERT_TRUE(twin);
    auto model = makeModel(*twin);
    ASSERT_TRUE(loaded(*model));
    EXPECT_FALSE(model->closeAvailability().isUnique());
    // rfind with position 0 is a prefix test. The reason must start with "2 windows of this app",
    // because Twin A and Twin B both match.
    EXPECT_EQ(model->closeAvailability().reason.rfind("2 windows of this app", 0), 0u)
        << model->closeAvailability().reason;
}

TEST_F(WindowDetailModelLookTest, ModelGoneBeforeTheLoadEndsDropsTheResult) {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> gathered{false};
    auto options = test::quickOptions();
    // The gatherer spins until it is released, which holds the load open while the model is
    // destroyed.
    options.gatherDetails = [&](std::int32_t pid, const std::optional<std::string>& name) {
        entered = true;
        while (!release.load())
            std::this_thread::sleep_for(5ms);
        auto details = ProcessMetadataService::details(pid, name);
        gathered = details.has_value();
        return details;
    };
    auto model = makeModel(main, options);
    model->load();
    // Waiting until the gatherer has been entered makes the reset below happen during the gather,
    // not before it starts.
    ASSERT_TRUE(runUntil([&] { return entered.load(); }, 5s));
    model.reset();
    release = true;
    // Nothing may touch the gone model when the gathering ends.
    QThreadPool::globalInstance()->waitForDone(10'000);
    runFor(100ms);
    // This shows that the gather ran to its end after the model was gone.
    EXPECT_TRUE(gathered.load());
}

TEST_F(WindowDetailModelLookTest, VisiblePropertiesLeaveOutTheAdvancedRowsInOrder) {
    auto model = makeModel(main);
    // With advanced rows included, the visible list is the full property list.
    const auto all = model->visibleProperties(true);
    EXPECT_EQ(all, model->properties());
    std::vector<DetailProperty> expected;
    for (const DetailProperty& p : all) {
        if (!p.advanced)
            expected.push_back(p);
    }
    // This guard makes sure the fixture has at least one advanced row; without one, the filtering
    // check below would prove nothing.
    ASSERT_LT(expected.size(), all.size());
    EXPECT_EQ(model->visibleProperties(false), expected);
}

TEST_F(WindowDetailModelLookTest, ObservationsCountTheCandidatesOnlyWhenThereAreAny) {
    auto twinA = fixture->window("Twin A");
    auto twinB = fixture->window("Twin B");
    ASSERT_TRUE(twinA && twinB);
    // This collects the kinds of the model's insights in their listed order, for the membership
    // checks below.
    const auto kinds = [](const WindowDetailModel& model) {
        std::vector<Insight::Kind> list;
        for (const Insight& insight : model.insights())
            list.push_back(insight.kind);
        return list;
    };
    const auto has = [](const std::vector<Insight::Kind>& list, Insight::Kind kind) {
        return std::find(list.begin(), list.end(), kind) != list.end();
    };
    Candidate a;
    a.window = *twinA;
    Candidate b;
    b.window = *twinB;

    // A browser model with an empty snapshot sees only the window itself.
    WindowDetailModel alone(*twinA, {}, {}, {});
    EXPECT_FALSE(has(kinds(alone), Insight::Kind::identicalBounds));
    EXPECT_FALSE(has(kinds(alone), Insight::Kind::overlapAtPoint));

    // The second argument is the snapshot and the third is the candidates at the point. Both twins
    // appear in each, so both insights must be reported.
    WindowDetailModel atPoint(*twinA, {*twinA, *twinB}, {a, b}, {});
    EXPECT_TRUE(has(kinds(atPoint), Insight::Kind::identicalBounds));
    EXPECT_TRUE(has(kinds(atPoint), Insight::Kind::overlapAtPoint));
}

// These tests quit, close or restart their process, so they derive from LiveFixtureTest instead of
// sharing the look suite's fixture.
class WindowDetailModelTest : public test::LiveFixtureTest {};

TEST_F(WindowDetailModelTest, ProcessGoneBeforeTheLoadLeavesNothingToActOn) {
    start();
    if (stopped())
        return;
    auto model = makeModel(main);
    // The process is stopped after the model exists but before it has loaded, so the load finds no
    // process to describe.
    fixture->process.stop();

    ASSERT_TRUE(loaded(*model));
    EXPECT_FALSE(model->process());
    EXPECT_EQ(model->stillExists(), false);
    EXPECT_EQ(model->protection(), Protection::blocked("Process information is not available."));
    for (const char* key : {"app.bundleID", "app.path", "proc.exe", "proc.parent"})
        EXPECT_EQ(property(*model, key)->source, DetailProperty::Source::unavailable) << key;

    // With no process loaded, every action is a no-op: it sets no message and creates no restart
    // coordinator.
    model->quit(false);
    model->quit(true);
    model->beginRestart();
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->restart(), nullptr);
}

TEST_F(WindowDetailModelTest, CloseRemovesTheWindowAndRecheckSeesIt) {
    start();
    if (stopped())
        return;
    auto model = makeModel(main);
    ASSERT_TRUE(loaded(*model));
    ASSERT_TRUE(model->closeAvailability().isUnique()) << model->closeAvailability().reason;

    model->closeWindow();
    EXPECT_EQ(model->message(), "Asked " + model->appName() + " to close the window.");
    ASSERT_TRUE(runUntil([&] { return model->stillExists() == false; }, 10s));
    EXPECT_EQ(model->message(), "Asked " + model->appName() + " to close the window.");
    // A recheck after the window is gone must still find it missing.
    model->recheck();
    EXPECT_EQ(model->stillExists(), false);
}

TEST_F(WindowDetailModelTest, WindowKeptOpenIsReported) {
    start({"--refuse-quit"}, true);
    if (stopped())
        return;
    auto model = makeModel(main);
    ASSERT_TRUE(loaded(*model));
    const std::string name = model->appName();

    const std::string kept = name + " kept the window open (it may be asking to save changes).";
    model->closeWindow();
    EXPECT_EQ(model->message(), "Asked " + name + " to close the window.");
    // The first message is replaced within 5 s once the window is still there. The stream output
    // prints the last message if the wait times out.
    ASSERT_TRUE(runUntil([&] { return model->message() == kept; }, 5s)) << *model->message();
    EXPECT_EQ(model->stillExists(), true);

    // A polite quit is refused as well, then a force quit ends it.
    model->quit(false);
    EXPECT_EQ(model->message(), "Asked " + name + " to quit.");
    // Wait until the quit request is followed by its outcome, whatever that is, then compare it
    // with the refusal sentence.
    ASSERT_TRUE(runUntil([&] { return model->message() != "Asked " + name + " to quit."; }, 10s));
    EXPECT_EQ(model->message(),
              name + " has not quit yet. It may be asking to save changes, or it may not respond. "
                     "Force Quit ends it immediately.");
    // A refused polite quit leaves the process running, so the force quit below is what ends it.
    EXPECT_TRUE(fixture->process.isRunning());

    model->quit(true);
    EXPECT_EQ(model->message(), name + " was force quit.");
    ASSERT_TRUE(runUntil([&] { return model->message() == name + " has quit."; }, 10s));
    // The server lets the window go once it has read the ended connection.
    EXPECT_TRUE(runUntil([&] { return model->stillExists() == false; }, 5s));
    EXPECT_TRUE(fixture->process.waitForExit(5s));
}

TEST_F(WindowDetailModelTest, PoliteQuitEndsWithTheQuitSentence) {
    start({}, true);
    if (stopped())
        return;
    auto model = makeModel(main);
    ASSERT_TRUE(loaded(*model));
    // value() throws if no process was loaded; the ASSERT on loaded above comes first.
    const std::string name = model->process().value().name;

    model->quit(false);
    EXPECT_EQ(model->message(), "Asked " + name + " to quit.");
    ASSERT_TRUE(runUntil([&] { return model->message() == name + " has quit."; }, 10s)) << *model->message();
    EXPECT_TRUE(runUntil([&] { return model->stillExists() == false; }, 5s));
    EXPECT_TRUE(fixture->process.waitForExit(5s));
}

// No signal may reach a process that fails the checks: the quit ends with the
// check's sentence and the process lives on.
TEST_F(WindowDetailModelTest, ActionsRefuseProcessesThatFailTheChecks) {
    // As root every process here is refused for being root's.
    start({}, true);
    if (stopped())
        return;

    // Each case changes the gathered details so that one check fails. An empty sentenceStart
    // accepts any message, because every string starts with the empty string.
    struct Case {
        const char* name;
        std::function<void(ProcessDetails&)> change;
        std::string sentenceStart;
    };
    const Case cases[] = {
        {"changed start time", [](ProcessDetails& d) { *d.startMicros += 1'000'000; },
         "The process ID now belongs to a different process"},
        {"owned by root", [](ProcessDetails& d) { d.uid = 0; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = test::quickOptions();
        // change is captured by value, so the gatherer holds its own copy of the case's change.
        options.gatherDetails = [change = c.change](std::int32_t pid,
                                                    const std::optional<std::string>& name) {
            auto details = ProcessMetadataService::details(pid, name);
            if (details)
                change(*details);
            return details;
        };
        auto model = makeModel(main, options);
        ASSERT_TRUE(loaded(*model));
        // Both the polite and the force quit must be refused with the same sentence prefix.
        for (bool force : {false, true}) {
            model->quit(force);
            ASSERT_TRUE(model->message());
            EXPECT_EQ(model->message()->rfind(c.sentenceStart, 0), 0u) << *model->message();
        }
        // For the root-owned case there is no fixed prefix; instead, the message must equal the
        // protection reason.
        if (c.sentenceStart.empty()) {
            // The protection policy speaks first, and says the same in the bar.
            EXPECT_FALSE(model->protection().isAllowed());
            EXPECT_EQ(model->message(), model->protection().reason());
        }
        // 300 ms gives a wrongly sent signal time to act before the fixture is checked for still
        // running.
        runFor(300ms);
        EXPECT_TRUE(fixture->process.isRunning());
    }
}

// Windows of programs on other computers, as ssh -X shows them: the local
// owner is not their program, so no process action reaches it, and the
// window alone can still be closed.
TEST_F(WindowDetailModelTest, ForwardedWindowsGetNoProcessActionButCanBeClosed) {
    start({}, true);
    if (stopped())
        return;
    struct Case {
        const char* what;
        // Set on the window first; none: as the fixture set it (this computer).
        std::optional<std::string> clientMachine;
        std::function<void(ProcessDetails&)> change;
        std::string reason;
    };
    // This suffix is shared by the expected reasons of the forwarded-window cases.
    const std::string only = ". Only the window itself can be closed from here.";
    const Case cases[] = {
        {"owned by an ssh client", std::nullopt, [](ProcessDetails& d) { d.processName = "ssh"; },
         "This window belongs to a program on another computer, shown through ssh" + only},
    };
    // The X test client is only used to overwrite WM_CLIENT_MACHINE. The single case leaves
    // clientMachine empty, so the property stays as the fixture set it.
    test::XTestClient client;
    ASSERT_TRUE(client.ok());
    // The model is declared outside the loop, so the close check after the loop runs on the last
    // case's model.
    std::unique_ptr<WindowDetailModel> model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clientMachine) {
            // The property is set in format 8, so its length is the string's byte count.
            client.setProperty(main.id, "WM_CLIENT_MACHINE", "STRING", 8, c.clientMachine->data(),
                               std::uint32_t(c.clientMachine->size()));
            client.sync();
        }
        auto options = test::quickOptions();
        options.gatherDetails = [change = c.change](std::int32_t pid,
                                                    const std::optional<std::string>& name) {
            auto details = ProcessMetadataService::details(pid, name);
            if (details)
                change(*details);
            return details;
        };
        model = makeModel(main, options);
        ASSERT_TRUE(loaded(*model));
        EXPECT_EQ(model->protection().reason(), c.reason);
        for (bool force : {false, true}) {
            model->quit(force);
            EXPECT_EQ(model->message(), c.reason);
        }
        // Restart is refused as well: no coordinator is created, and the bar shows the same
        // reason.
        model->beginRestart();
        EXPECT_EQ(model->restart(), nullptr);
        EXPECT_EQ(model->message(), c.reason);
        runFor(300ms);
        EXPECT_TRUE(fixture->process.isRunning());
    }

    // Close Window still works: the request goes to the window itself (and
    // this fixture quits on any closed window).
    ASSERT_TRUE(model->closeAvailability().isUnique()) << model->closeAvailability().reason;
    model->closeWindow();
    EXPECT_EQ(model->message(), "Asked " + model->appName() + " to close the window.");
    EXPECT_TRUE(runUntil([&] { return model->stillExists() == false; }, 10s));
}

// Panels, docks and desktops keep the session usable whatever their
// programs are called: the owner of a Dock or Desktop window gets no process
// action, and the window alone can still be asked to close.
TEST(DesktopComponentWindows, OwnersAreProtectedAndTheWindowCanBeClosed) {
    // As root every process is refused for being root's, and that reason would hide the
    // system-component reason checked here.
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy refuses root's processes";
    // Each window type gets its own scoped trace and its own foreign client, and is checked once.
    for (const char* type : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"}) {
        SCOPED_TRACE(type);
        test::ForeignWindows component(1, "Component", type, true);
        ASSERT_TRUE(component.ready());
        const auto window = test::titledWindow(component.pid(), "Component 1");
        ASSERT_TRUE(window);
        auto model = makeModel(*window);
        ASSERT_TRUE(loaded(*model));
        ASSERT_TRUE(model->process());
        // The owner of a dock or desktop window is marked as a system process, and the protection
        // reason names it as a critical component.
        EXPECT_TRUE(model->process()->isSystem);
        const std::string reason = model->process()->name +
                                   " is a critical system component. Quitting it could log you out or make "
                                   "your computer unresponsive.";
        EXPECT_EQ(model->protection().reason(), reason);

        for (bool force : {false, true}) {
            model->quit(force);
            EXPECT_EQ(model->message(), reason);
        }
        // Unlike quit, a restart does create a coordinator. The refusal arrives as its failed
        // phase, carrying the same reason.
        model->beginRestart();
        QPointer<RestartCoordinator> coordinator = model->restart();
        ASSERT_NE(coordinator, nullptr);
        ASSERT_TRUE(runUntil(
            [&] { return coordinator->phase().kind() == RestartCoordinator::Phase::Kind::failed; }, 10s))
            << int(coordinator->phase().kind());
        EXPECT_EQ(coordinator->phase().message(), reason);
        model->clearRestart();
        runFor(300ms);
        // kill with signal 0 only tests that the pid exists. The zombie check rules out a process
        // that was killed but not yet reaped.
        EXPECT_EQ(::kill(component.pid(), 0), 0);
        EXPECT_FALSE(ProcFs::isZombie(component.pid()));

        // Close Window asks the window itself, which this one ignores.
        ASSERT_TRUE(model->closeAvailability().isUnique()) << model->closeAvailability().reason;
        // The window is asked to close, but this component ignores the request, so the message
        // turns into the "kept the window open" sentence.
        model->closeWindow();
        EXPECT_EQ(model->message(), "Asked " + model->appName() + " to close the window.");
        EXPECT_TRUE(runUntil(
            [&] {
                return model->message() ==
                       model->appName() + " kept the window open (it may be asking to save changes).";
            },
            5s))
            << model->message().value_or("");
    }
}

TEST_F(WindowDetailModelTest, RestartRunsThroughItsCoordinator) {
    start({}, true);
    if (stopped())
        return;
    auto model = makeModel(main);
    ASSERT_TRUE(loaded(*model));
    // restartChanged is expected once when the restart begins and once more when it is cleared.
    QSignalSpy restartSpy(model.get(), &WindowDetailModel::restartChanged);

    model->beginRestart();
    ASSERT_NE(model->restart(), nullptr);
    EXPECT_EQ(restartSpy.count(), 1);
    QPointer<RestartCoordinator> coordinator = model->restart();
    // The wait ends on either final phase, so a failure is reported with its message instead of as
    // a timeout.
    ASSERT_TRUE(runUntil(
        [&] {
            return coordinator->phase().kind() == RestartCoordinator::Phase::Kind::finished ||
                   coordinator->phase().kind() == RestartCoordinator::Phase::Kind::failed;
        },
        20s));
    ASSERT_EQ(coordinator->phase().kind(), RestartCoordinator::Phase::Kind::finished)
        << coordinator->phase().message();
    // The relaunched pid is taken from the finished phase and kept in a test::LaunchedProcess for
    // the rest of the test.
    test::LaunchedProcess relaunched(coordinator->phase().newPID());
    // A pid different from the fixture's shows that the restart started a new process rather than
    // keeping the old one.
    EXPECT_NE(coordinator->phase().newPID(), fixture->process.pid());

    model->clearRestart();
    // clearRestart drops the model's coordinator at once, and the coordinator object itself is
    // deleted within 5 s.
    EXPECT_EQ(model->restart(), nullptr);
    EXPECT_EQ(restartSpy.count(), 2);
    EXPECT_TRUE(runUntil([&] { return coordinator.isNull(); }, 5s));
}

} // namespace
} // namespace paneprobe
