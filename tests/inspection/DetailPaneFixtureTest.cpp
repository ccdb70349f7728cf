// The detail pane and the results screen driven as a user would, against the
// fixture application; the confirmations are answered through the seam.
#include "tests/support/gui/DetailSupport.h"

#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/RestartSheet.h"
#include "app/detail/WindowDetailView.h"
#include "app/inspection/CandidateRow.h"
#include "app/inspection/ResultsView.h"
#include "app/inspection/SelectedResultView.h"
#include "app/services/DisplayService.h"
#include "app/services/OwnerDirectory.h"
#include "platform/applications/RunningApplication.h"
#include "tests/support/gui/ViewSupport.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <set>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using Kind = RestartCoordinator::Phase::Kind;
using test::AnsweringDialogs;
using test::DetailFixture;
using test::menuAction;
using test::runFor;
using test::runUntil;

// A shown pane over a model of the fixture's main window, loaded.
struct Pane {
    // Builds the app model, the detail model of the window and the view in that order, shows the
    // view, then spins the event loop up to 10 s for loading to end; loaded records the outcome
    // for openPane to assert.
    explicit Pane(const WindowInfo& window)
        : app(test::makeAppModel()), model(test::makeModel(window)), view(model.get(), app.get()) {
        view.resize(900, 700);
        view.show();
        loaded = runUntil([this] { return !model->loading(); }, 10s);
    }

    // Reads the accessible name of the sheet's "status" label; with no sheet shown it returns an
    // empty string.
    QString sheetStatus() const {
        RestartSheet* sheet = view.lifecycle()->sheet();
        return sheet ? sheet->findChild<QLabel*>(QStringLiteral("status"))->accessibleName() : QString();
    }
    // Callers treat a null result as the button not being shown.
    QPushButton* sheetButton(const QString& text) const {
        return test::shownButton(view.lifecycle()->sheet(), text);
    }

    // Declaration order matters: app and model are initialised before view receives their
    // pointers, and view is destroyed before them.
    std::unique_ptr<AppModel> app;
    std::unique_ptr<WindowDetailModel> model;
    WindowDetailView view;
    bool loaded = false;
};

// Each test calls start or openPane and returns at once when stopped() then reports true.
class DetailPaneFixtureTest : public test::LiveFixtureTest {
  protected:
    // Starts the fixture and shows a loaded pane of its main window.
    void openPane(std::vector<std::string> arguments, bool acts) {
        start(std::move(arguments), acts);
        if (stopped())
            return;
        pane.emplace(main);
        ASSERT_TRUE(pane->loaded);
    }

    // Optional, so the pane is created only after the fixture is running.
    std::optional<Pane> pane;
    // Answers every confirmation with its answer field; the first close below runs before answer
    // is set and is treated as a cancel.
    AnsweringDialogs dialogs;
};

TEST_F(DetailPaneFixtureTest, ClosingTheWideWindowThroughItsConfirmation) {
    openPane({}, false);
    if (stopped())
        return;
    // The menu text must match exactly, ellipsis character included.
    QAction* close = menuAction(pane->view.actionBar()->moreMenu(), "Close Window…");
    ASSERT_TRUE(close->isEnabled()) << pane->model->closeAvailability().reason;

    test::choose(close);
    ASSERT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_FALSE(pane->model->message()) << "cancelled: nothing happens";
    EXPECT_TRUE(fixture->process.isRunning());

    dialogs.answer = true;
    test::choose(close);
    EXPECT_EQ(pane->model->message(), "Asked PaneprobeFixture to close the window.");
    // Waits until stillExists is exactly false before checking that the properties list shows its
    // "goneNote".
    ASSERT_TRUE(runUntil([&] { return pane->model->stillExists() == false; }, 10s));
    EXPECT_NE(pane->view.properties()->findChild<QWidget*>(QStringLiteral("goneNote")), nullptr);
}

// Rows picked with the mouse, back to front, and Ctrl+C pressed: the copy
// holds those two rows in the model's order.
TEST_F(DetailPaneFixtureTest, RowsPickedWithTheMouseAreCopiedInTheModelsOrder) {
    openPane({}, false);
    if (stopped())
        return;
    DetailPropertiesList* list = pane->view.properties();
    // Returns screen coordinates as "x y" for xdotool, 40 px into the row from its left edge.
    auto centreOf = [list](const char* key) {
        const QRect rect = list->visualItemRect(list->propertyItem(key));
        // The label column: clicks there select without starting a text selection.
        const QPoint global = list->viewport()->mapToGlobal(QPoint(rect.left() + 40, rect.center().y()));
        return std::to_string(global.x()) + " " + std::to_string(global.y());
    };
    ASSERT_NE(list->propertyItem("win.pid"), nullptr);
    ASSERT_NE(list->propertyItem("win.title"), nullptr);
    // The rows' places on the screen are taken once the pane's window is the
    // active one and Qt knows where the window manager put it.
    QWidget* paneWindow = pane->view.window();
    // --sync makes xdotool wait for the activation; Qt's activeWindow is then polled, because the
    // window manager and Qt agree at different times.
    const std::string activate = "xdotool windowactivate --sync " + std::to_string(paneWindow->winId());
    ASSERT_EQ(std::system(activate.c_str()), 0);
    ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == paneWindow; }, 10s));
    // The first click selects the pid row alone and the ctrl-click adds the title row. The rows
    // are picked pid first, yet the clipboard must list title first, which is the model's order.
    const std::string clicks = "xdotool mousemove --sync " + centreOf("win.pid") +
                               " click 1 mousemove --sync " + centreOf("win.title") +
                               " keydown ctrl click 1 keyup ctrl";
    ASSERT_EQ(std::system(clicks.c_str()), 0);
    ASSERT_TRUE(runUntil(
        [&] {
            return list->selection() == std::set<std::string>{"win.pid", "win.title"};
        },
        10s));
    // Rechecked just before Ctrl+C, because the key goes to whichever window has the keyboard.
    ASSERT_EQ(QApplication::activeWindow(), paneWindow) << "another window took the keyboard";
    ASSERT_EQ(std::system("xdotool key ctrl+c"), 0);
    // One newline means exactly the two selected rows have reached the clipboard.
    ASSERT_TRUE(runUntil([&] { return test::clipboardText().count('\n') == 1; }, 5s))
        << test::clipboardText().toStdString();
    EXPECT_EQ(test::clipboardText(),
              "Window title: Paneprobe Fixture\nProcess ID: " + QString::number(fixture->process.pid()));
}

TEST_F(DetailPaneFixtureTest, HighlightOutlinesTheWindowForAWhile) {
    openPane({}, false);
    if (stopped())
        return;
    // Highlight lives in the header's more menu, not the action bar's.
    QAction* highlight = menuAction(pane->view.header()->moreMenu(), "Highlight Window on Screen");
    ASSERT_TRUE(highlight->isEnabled());
    test::choose(highlight);
    // The flasher is shared, so hide() is called at the end to keep its panel from carrying into
    // later tests.
    HighlightFlasher& flasher = HighlightFlasher::shared();
    ASSERT_NE(flasher.panel(), nullptr);
    EXPECT_TRUE(flasher.hasPendingHide());
    flasher.hide();
}

TEST_F(DetailPaneFixtureTest, QuitRefusedThenForceQuit) {
    // With --refuse-quit the fixture ignores the quit request, so the model's message moves on
    // from "Asked … to quit" to the force-quit hint.
    openPane({"--refuse-quit"}, true);
    if (stopped())
        return;
    DetailActionBar* bar = pane->view.actionBar();
    ASSERT_TRUE(bar->quitButton()->isEnabled()) << bar->quitButton()->toolTip().toStdString();
    dialogs.answer = true;

    bar->quitButton()->click();
    EXPECT_EQ(dialogs.confirmations.back().actionTitle, "Quit");
    EXPECT_EQ(pane->model->message(), "Asked PaneprobeFixture to quit.");
    ASSERT_TRUE(runUntil([&] { return pane->model->message() != "Asked PaneprobeFixture to quit."; }, 10s));
    EXPECT_EQ(pane->model->message(),
              "PaneprobeFixture has not quit yet. It may be asking to save changes, or it may "
              "not respond. Force Quit ends it immediately.");

    // The force quit goes through a second confirmation, which must be marked destructive.
    test::choose(menuAction(bar->moreMenu(), "Force Quit PaneprobeFixture…"));
    EXPECT_EQ(dialogs.confirmations.back().actionTitle, "Force Quit");
    EXPECT_TRUE(dialogs.confirmations.back().destructive);
    EXPECT_EQ(pane->model->message(), "PaneprobeFixture was force quit.");
    ASSERT_TRUE(runUntil([&] { return pane->model->message() == "PaneprobeFixture has quit."; }, 10s));
    EXPECT_TRUE(fixture->process.waitForExit(5s));
}

TEST_F(DetailPaneFixtureTest, RestartCountsDownThenForceQuitsAndOpensItAgain) {
    openPane({"--refuse-quit"}, true);
    if (stopped())
        return;
    dialogs.answer = true;

    // restart() is null until the button is clicked, so the listener is connected afterwards. It
    // records each distinct sheet status, and the view as context object ends the connection with
    // the view.
    QStringList seen;
    pane->view.actionBar()->restartButton()->click();
    ASSERT_NE(pane->model->restart(), nullptr);
    QObject::connect(pane->model->restart(), &RestartCoordinator::phaseChanged, &pane->view, [&] {
        if (!seen.contains(pane->sheetStatus()))
            seen << pane->sheetStatus();
    });
    // The "Force Quit and Restart" button appears only once the countdown runs out; seen must hold
    // both its 15 s start and its 1 s end.
    ASSERT_TRUE(runUntil([&] { return pane->sheetButton("Force Quit and Restart") != nullptr; }, 10s));
    EXPECT_TRUE(seen.contains("Waiting for PaneprobeFixture to exit (15 s)…"))
        << seen.join("|").toStdString();
    EXPECT_TRUE(seen.contains("Waiting for PaneprobeFixture to exit (1 s)…"));
    EXPECT_TRUE(fixture->process.isRunning());

    pane->sheetButton("Force Quit and Restart")->click();
    ASSERT_TRUE(runUntil([&] { return pane->sheetButton("Done") != nullptr; }, 20s))
        << seen.join("|").toStdString();
    ASSERT_EQ(pane->model->restart()->phase().kind(), Kind::finished) << pane->sheetStatus().toStdString();
    // The new PID is read from the finished phase and must differ from the fixture's original
    // process.
    const std::int32_t newPID = pane->model->restart()->phase().newPID();
    test::LaunchedProcess relaunched(newPID);
    EXPECT_NE(newPID, fixture->process.pid());
    EXPECT_EQ(pane->sheetStatus(), QStringLiteral("PaneprobeFixture restarted (new PID %1).").arg(newPID));

    // Done clears the coordinator, marks the old window gone and bumps the app's refresh token to
    // 1.
    pane->sheetButton("Done")->click();
    EXPECT_EQ(pane->model->restart(), nullptr);
    EXPECT_EQ(pane->model->stillExists(), false);
    EXPECT_EQ(pane->app->refreshToken(), 1);
}

TEST_F(DetailPaneFixtureTest, CancelledRestartSendsNothingFurther) {
    openPane({"--refuse-quit"}, true);
    if (stopped())
        return;
    dialogs.answer = true;
    // Taken before the restart so the instance count can be checked afterwards; a missing
    // identifier becomes the empty string.
    const std::string bundleID = pane->model->process().value().bundleIdentifier.value_or("");

    pane->view.actionBar()->restartButton()->click();
    ASSERT_TRUE(runUntil([&] { return pane->sheetStatus().startsWith("Waiting for"); }, 5s));
    pane->sheetButton("Cancel")->click();
    EXPECT_EQ(pane->model->restart(), nullptr);
    EXPECT_EQ(pane->app->refreshToken(), 1);
    EXPECT_EQ(pane->model->stillExists(), true);

    // Past the whole countdown: no force quit, no second instance.
    runFor(2500ms);
    EXPECT_TRUE(fixture->process.isRunning());
    // Exactly one running application with this identifier, the original.
    EXPECT_EQ(RunningApplications::withBundleIdentifier(bundleID).size(), 1u);
}

// A results pane keeps the process it inspected. Once that process has been
// restarted, Restart there again finds it ended: it ends as Quit would, and
// opens no second copy beside the one already running.
TEST_F(DetailPaneFixtureTest, RestartingAnAlreadyRestartedProcessOpensNoSecondCopy) {
    // Without --refuse-quit the fixture quits when asked, so the first restart finishes without a
    // force quit.
    start({}, true);
    if (stopped())
        return;
    dialogs.answer = true;
    InspectionResult result;
    // The result is assembled by hand with the main window's centre as the point, an empty owner
    // map, and the main window selected.
    result.point = {main.bounds.midX(), main.bounds.midY()};
    result.windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, false);
    result.displays = DisplayService::displays();
    const AppSettings settings;
    result.ranking = CandidateRanker::rank(result.windows, result.point, result.displays, {},
                                           settings.candidateFilter(), settings.rankingPreference);
    result.selectedID = main.id;
    auto app = test::makeAppModel(settings);
    app->accept(result);
    ResultsView view(app.get(), *app->result());
    view.resize(1100, 800);
    view.show();
    SelectedResultView* selected = view.selectedView();
    ASSERT_NE(selected, nullptr);
    WindowDetailModel* detail = selected->detail();
    ASSERT_TRUE(runUntil([&] { return !detail->loading(); }, 10s));
    ASSERT_TRUE(detail->process());
    const std::string bundleID = detail->process()->bundleIdentifier.value_or("");
    ASSERT_FALSE(bundleID.empty());
    const auto copies = [&] { return RunningApplications::withBundleIdentifier(bundleID).size(); };
    const auto sheetButton = [&](const char* text) {
        return test::shownButton(selected->lifecycle()->sheet(), text);
    };
    const auto sheetStatus = [&] {
        RestartSheet* sheet = selected->lifecycle()->sheet();
        return sheet ? sheet->findChild<QLabel*>(QStringLiteral("status"))->accessibleName() : QString();
    };

    // Up to 40 s for the whole quit-and-relaunch cycle to reach Done.
    selected->actionBar()->restartButton()->click();
    ASSERT_TRUE(runUntil([&] { return sheetButton("Done") != nullptr; }, 40s)) << sheetStatus().toStdString();
    ASSERT_EQ(detail->restart()->phase().kind(), Kind::finished) << sheetStatus().toStdString();
    test::LaunchedProcess relaunched(detail->restart()->phase().newPID());
    ASSERT_TRUE(fixture->process.waitForExit(5s));
    sheetButton("Done")->click();
    // Waits until only the relaunched copy remains under the bundle identifier.
    ASSERT_TRUE(runUntil([&] { return copies() == 1u; }, 10s)) << copies();

    // The same selected view, still holding the original, now-ended process, is used for the
    // second restart.
    ASSERT_EQ(view.selectedView(), selected);
    ASSERT_TRUE(selected->actionBar()->restartButton()->isEnabled());
    selected->actionBar()->restartButton()->click();
    ASSERT_TRUE(runUntil([&] { return sheetButton("Done") != nullptr; }, 40s)) << sheetStatus().toStdString();
    // The second restart ends at once with "already exited", offers no Cancel, and leaves the
    // count at one.
    EXPECT_EQ(sheetStatus(), QStringLiteral("The process has already exited."));
    EXPECT_EQ(sheetButton("Cancel"), nullptr);
    EXPECT_EQ(copies(), 1u);
    sheetButton("Done")->click();
    EXPECT_EQ(detail->restart(), nullptr);
}

TEST_F(DetailPaneFixtureTest, ResultsOfThePointOverTheTwins) {
    start();
    if (stopped())
        return;
    // The point is taken over Twin A's centre, where the fixture's two twin windows overlap.
    const auto twinA = fixture->window("Twin A");
    ASSERT_TRUE(twinA);

    InspectionResult result;
    result.point = {twinA->bounds.midX(), twinA->bounds.midY()};
    result.windows = WindowEnumerationService::windows(WindowEnumerationService::Scope::onScreen, false);
    result.displays = DisplayService::displays();
    // Unlike the restart test, owner traits from OwnerDirectory feed the ranking here.
    std::unordered_map<std::int32_t, OwnerTraits> owners;
    for (const auto& [pid, info] : OwnerDirectory::shared().owners(result.windows))
        owners[pid] = info.traits;
    const AppSettings settings;
    result.ranking = CandidateRanker::rank(result.windows, result.point, result.displays, owners,
                                           settings.candidateFilter(), settings.rankingPreference);
    ASSERT_TRUE(result.ranking.suggested());
    result.selectedID = result.ranking.suggested()->window.id;

    auto app = test::makeAppModel(settings);
    app->accept(result);
    ResultsView view(app.get(), *app->result());
    view.resize(1100, 800);
    view.show();

    // Rows front to back, each with its reasons as help text.
    std::vector<std::int64_t> depths;
    QStringList titles;
    // List items without a CandidateRow widget are skipped.
    for (int i = 0; i < view.candidateList()->count(); ++i) {
        auto* row =
            qobject_cast<CandidateRow*>(view.candidateList()->itemWidget(view.candidateList()->item(i)));
        if (!row)
            continue;
        depths.push_back(row->candidate().depth);
        titles << CandidateRow::title(row->candidate());
        EXPECT_FALSE(row->toolTip().isEmpty());
    }
    ASSERT_GE(depths.size(), 2u);
    // Non-decreasing depths mean the rows run front to back.
    EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
    EXPECT_EQ(titles.mid(0, 2), (QStringList{"PaneprobeFixture", "PaneprobeFixture"}));
    const Candidate& front = result.ranking.candidates.front();
    // Size is checked first so that indexing the second badge cannot go out of range.
    EXPECT_TRUE(CandidateRow::badges(front).size() >= 2 &&
                CandidateRow::badges(front)[1].text == QStringLiteral("×2 identical"));

    ASSERT_NE(view.selectedView(), nullptr);
    const auto banners = view.selectedView()->findChildren<Banner*>();
    // Exactly one banner, the identical-coordinates warning.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners.front()->text(),
              "Two windows from this application occupy identical screen coordinates.");
    WindowDetailModel* detail = view.selectedView()->detail();
    ASSERT_TRUE(runUntil([&] { return !detail->loading(); }, 10s));
    // The selected detail must load and report the fixture's own PID.
    EXPECT_EQ(detail->process().value().pid, fixture->process.pid());
}

} // namespace
} // namespace paneprobe
