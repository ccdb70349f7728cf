// The restart sheet following a coordinator whose process actions are
// scripted, so every phase can be reached without a real process.
#include "app/detail/RestartSheet.h"

#include "tests/support/ProcessControlSupport.h"
#include "tests/support/ScriptedProcess.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using Kind = RestartCoordinator::Phase::Kind;
using ProcessManagementService::ActionError;
using ProcessManagementService::ActionResult;
using test::runUntil;
// Never exits by itself; exits at once after a force quit.
using test::ScriptedProcess;

// Each test builds a RestartCoordinator for a scripted process named Fixture with pid 1234, and a
// RestartSheet whose done callback only counts its calls in doneCalls.
class RestartSheetTest : public ::testing::Test {
  protected:
    // step is the first Timing value; the cancel test passes 20ms, ten times the default, and
    // calls make again on each case to replace both objects.
    void make(ScriptedProcess& process, std::chrono::milliseconds step = 2ms) {
        ProcessDetails details;
        details.pid = 1234;
        details.name = "Fixture";
        coordinator = std::make_unique<RestartCoordinator>(details, process.operations(),
                                                           RestartCoordinator::Timing{step, 50ms, 1ms});
        sheet = std::make_unique<RestartSheet>(coordinator.get(), [this] { ++doneCalls; });
        sheet->show();
    }

    QString status() const { return sheet->findChild<QLabel*>(QStringLiteral("status"))->accessibleName(); }
    QStringList buttons() const {
        QStringList shown;
        // Only visible buttons count, in the order findChildren returns them, which the expected
        // lists depend on.
        for (auto* button : sheet->findChildren<QPushButton*>()) {
            if (button->isVisible())
                shown << button->text();
        }
        return shown;
    }
    QPushButton* button(const QString& text) const {
        for (auto* b : sheet->findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    bool phaseIs(Kind kind) const { return coordinator->phase().kind() == kind; }

    // Declared before sheet, so it is destroyed after the sheet that holds its raw pointer.
    std::unique_ptr<RestartCoordinator> coordinator;
    std::unique_ptr<RestartSheet> sheet;
    int doneCalls = 0;
};

TEST_F(RestartSheetTest, FollowsThePhasesToTheNewProcess) {
    ScriptedProcess process;
    make(process);
    EXPECT_EQ(sheet->windowTitle(), "Restart Fixture");
    EXPECT_EQ(status(), "Asking Fixture to quit…");
    EXPECT_EQ(buttons(), QStringList{"Cancel"});

    // The countdown goes through every second while the process stays.
    QStringList seen;
    // Collects each distinct status in the order it first appears, so the countdown seconds can be
    // checked by index.
    QObject::connect(coordinator.get(), &RestartCoordinator::phaseChanged, sheet.get(), [&] {
        if (!seen.contains(status()))
            seen << status();
    });
    coordinator->start();
    ASSERT_TRUE(runUntil([&] { return phaseIs(Kind::quitTimedOut); }, 5s));
    // At least the asking line plus one line for each second from 15 down to 1: seen[1] is 15 s
    // and seen[15] is 1 s.
    ASSERT_GE(seen.size(), 16);
    EXPECT_EQ(seen.first(), "Asking Fixture to quit…");
    EXPECT_EQ(seen[1], "Waiting for Fixture to exit (15 s)…");
    EXPECT_EQ(seen[15], "Waiting for Fixture to exit (1 s)…");
    EXPECT_EQ(status(),
              "Fixture has not quit. It may be waiting for you to save changes. Switch to it, or force "
              "quit (unsaved work is lost).");
    EXPECT_EQ(buttons(), (QStringList{"Cancel", "Force Quit and Restart"}));

    QTest::mouseClick(button("Force Quit and Restart"), Qt::LeftButton);
    EXPECT_EQ(status(), "Force quitting…");
    EXPECT_EQ(buttons(), QStringList{"Cancel"});
    ASSERT_TRUE(runUntil([&] { return phaseIs(Kind::finished); }, 5s));
    // value(0) gives an empty string when no Opening status was seen, so the check fails instead
    // of reading out of range.
    EXPECT_EQ(seen.filter("Opening").value(0), "Opening Fixture again…");
    EXPECT_EQ(status(), "Fixture restarted (new PID 4242).");
    EXPECT_EQ(buttons(), QStringList{"Done"});
    EXPECT_TRUE(button("Done")->isDefault());
    EXPECT_EQ(doneCalls, 0);

    // Return activates the default Done button, which is what ends the sheet here.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(process.forceCalls, 1);
    EXPECT_EQ(process.relaunchCalls, 1);
}

TEST_F(RestartSheetTest, FailureShowsTheMessageVerbatimWithDoneOnly) {
    ScriptedProcess process;
    process.quitAnswer = ActionResult::failure(ActionError{"Fixture did not accept the quit request."});
    make(process);
    coordinator->start();
    ASSERT_TRUE(runUntil([&] { return phaseIs(Kind::failed); }, 5s));
    EXPECT_EQ(status(), "Fixture did not accept the quit request.");
    EXPECT_EQ(buttons(), QStringList{"Done"});
    // Escape ends the sheet the way its one button does.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(RestartSheetTest, CancelStopsTheFlowAndEndsTheSheetOnce) {
    struct Case {
        const char* name;
        Kind cancelIn;
        bool escape;
    };
    for (const Case c :
         {Case{"before the quit request", Kind::quitting, false}, Case{"while waiting", Kind::waiting, false},
          Case{"by Escape", Kind::waiting, true}, Case{"after the time-out", Kind::quitTimedOut, false}}) {
        SCOPED_TRACE(c.name);
        ScriptedProcess process;
        make(process, 20ms);
        doneCalls = 0;
        coordinator->start();
        ASSERT_TRUE(runUntil([&] { return phaseIs(c.cancelIn); }, 5s));
        // Quit requests made before the cancel are allowed; none may follow it.
        const int quitCalls = process.quitCalls;
        if (c.escape)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(button("Cancel"), Qt::LeftButton);
        EXPECT_EQ(doneCalls, 1);
        EXPECT_TRUE(phaseIs(Kind::idle));
        // Lets 100ms of events run, five times the step, so a timer left running would have fired.
        test::runFor(100ms);
        // Nothing further reaches the process.
        EXPECT_EQ(process.quitCalls, quitCalls);
        EXPECT_EQ(process.forceCalls, 0);
        EXPECT_EQ(process.relaunchCalls, 0);
        EXPECT_TRUE(phaseIs(Kind::idle));
        // A second press does not end it twice.
        sheet->reject();
        // reject() called straight on the already ended sheet must not reach the done callback a
        // second time.
        EXPECT_EQ(doneCalls, 1);
    }
}

} // namespace
} // namespace paneprobe
