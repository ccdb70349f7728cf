// An inspection's result in the program's main window, against the fixture
// application, with real clicks and the sections' menu keys: the picked
// window's detail keeps what it loaded and what its actions reported while
// the user visits another section and comes back, also once the window has
// gone meanwhile, and nothing is loaded twice.
#include "app/browsers/WindowBrowserView.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/WindowDetailModel.h"
#include "app/inspection/InspectorView.h"
#include "app/inspection/ResultsView.h"
#include "app/inspection/SelectedResultView.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/RootView.h"
#include "app/ui/ElidedLabel.h"
#include "core/SettingsStore.h"
#include "platform/QtUserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/ControllerSupport.h"
#include "tests/support/gui/DetailSupport.h"
#include "tests/support/gui/OverlayProbe.h"
#include "tests/support/gui/ViewSupport.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;
using test::xdotool;

constexpr const char* kSuite = "result-details-across-sections";

const std::string kNotQuitYet =
    "PaneprobeFixture has not quit yet. It may be asking to save changes, or it may "
    "not respond. Force Quit ends it immediately.";

// What the detail header shows.
struct Header {
    QString name;
    QString subtitle;
    qint64 icon = 0;

    bool operator==(const Header&) const = default;
};

void PrintTo(const Header& header, std::ostream* out) {
    *out << header.name.toStdString() << " | " << header.subtitle.toStdString() << " | icon " << header.icon;
}

class ResultDetailsAcrossSectionsTest : public test::LiveFixtureTest {
  protected:
    void SetUp() override {
        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        SettingsStore(QtUserDefaults::suite(kSuite)).save(AppSettings{});
        controller = test::launchController();
        ASSERT_NE(controller->mainWindow(), nullptr);
    }

    void TearDown() override {
        test::terminateController(controller);
        QtUserDefaults::removePersistentDomain(kSuite);
        pumpUntil([] { return true; });
    }

    // The result an inspection at the middle of the fixture's main window
    // delivers, with that window picked.
    void deliverResultOnTheFixture() {
        InspectionResult result;
        result.windows = test::listedWindowsOf(fixture->process.pid());
        Candidate picked;
        picked.window = main;
        result.ranking.candidates = {picked};
        result.ranking.suggestedIndex = 0;
        result.point = {main.bounds.midX(), main.bounds.midY()};
        result.selectedID = main.id;
        controller->model().accept(result);
        controller->showMainWindow(SidebarSection::inspect);
    }

    ResultsView* results() const {
        auto* inspector = qobject_cast<InspectorView*>(controller->mainWindow()->rootView()->sectionView());
        return inspector ? qobject_cast<ResultsView*>(inspector->content()) : nullptr;
    }

    // The pane of the picked window, once it shows.
    SelectedResultView* shownPane() const {
        ResultsView* view = results();
        SelectedResultView* pane = view ? view->selectedView() : nullptr;
        return pane && pane->isVisible() ? pane : nullptr;
    }

    Header header() const {
        DetailHeaderCard* card = shownPane()->header();
        return {card->nameLabel()->fullText(), card->subtitle(), shownPane()->detail()->icon().cacheKey()};
    }

    // Presses a section's menu key in the main window, as a user would.
    void pressInMainWindow(const QString& keys) {
        ASSERT_EQ(xdotool({"windowactivate", "--sync", QString::number(controller->mainWindow()->winId()),
                           "key", "--clearmodifiers", keys}),
                  0);
    }

    // All Windows, then Inspect Window again, through the menu keys.
    void visitAllWindowsAndComeBack() {
        pressInMainWindow("ctrl+2");
        ASSERT_TRUE(pumpUntil([&] {
            return qobject_cast<WindowBrowserView*>(controller->mainWindow()->rootView()->sectionView());
        })) << "All Windows did not show";
        pressInMainWindow("ctrl+1");
        ASSERT_TRUE(pumpUntil([&] { return shownPane() != nullptr; })) << "the result did not show again";
    }

    test::ScopedEnvironment environment;
    std::unique_ptr<AppController> controller;
    test::AnsweringDialogs dialogs;
};

TEST_F(ResultDetailsAcrossSectionsTest, ThePickedWindowKeepsItsDetailWhileOtherSectionsShow) {
    start({"--refuse-quit"}, true);
    if (stopped())
        return;
    deliverResultOnTheFixture();
    ASSERT_TRUE(pumpUntil([&] { return shownPane() && !shownPane()->detail()->loading(); }, 20s));
    const QPointer<WindowDetailModel> detail = shownPane()->detail();
    int loadsEnded = 0;
    QObject::connect(detail, &WindowDetailModel::loadingChanged, [&] { ++loadsEnded; });
    const Header loaded = header();
    EXPECT_EQ(loaded.name, QStringLiteral("PaneprobeFixture"));

    // Quit, clicked and confirmed; the fixture refuses.
    dialogs.answer = true;
    QPushButton* quit = shownPane()->actionBar()->quitButton();
    ASSERT_TRUE(quit->isEnabled()) << quit->toolTip().toStdString();
    const QPoint middle = quit->mapTo(quit->window(), quit->rect().center());
    ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", QString::number(quit->window()->winId()),
                       QString::number(middle.x()), QString::number(middle.y()), "click", "1"}),
              0);
    ASSERT_TRUE(pumpUntil([&] { return detail && detail->message() == kNotQuitYet; }, 30s))
        << (detail && detail->message() ? *detail->message() : std::string("no message"));

    // Away and back: the same detail, its message and what it loaded.
    visitAllWindowsAndComeBack();
    EXPECT_EQ(shownPane()->detail(), detail.data()) << "a new detail, loaded again";
    EXPECT_EQ(shownPane()->detail()->message(), kNotQuitYet);
    ASSERT_TRUE(pumpUntil([&] { return shownPane() && !shownPane()->detail()->loading(); }, 20s));
    EXPECT_EQ(header(), loaded);

    // The window goes while another section shows; coming back shows what
    // was loaded while it was there.
    pressInMainWindow("ctrl+2");
    ASSERT_TRUE(pumpUntil([&] {
        return qobject_cast<WindowBrowserView*>(controller->mainWindow()->rootView()->sectionView());
    }));
    fixture->process.sendSignal(SIGKILL);
    ASSERT_TRUE(fixture->process.waitForExit(10s));
    ASSERT_TRUE(pumpUntil([&] { return !test::listedWindow(main.id); }));
    pressInMainWindow("ctrl+1");
    ASSERT_TRUE(pumpUntil([&] { return shownPane() && !shownPane()->detail()->loading(); }, 20s));
    EXPECT_EQ(shownPane()->detail(), detail.data());
    EXPECT_EQ(header(), loaded);
    EXPECT_EQ(loadsEnded, 0) << "the detail was loaded again";
}

} // namespace
} // namespace paneprobe
