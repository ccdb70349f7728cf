/*
 * Tests a permissions view whose isGranted and request hooks are swapped for a map the test
 * controls, so the shown state can be changed from outside the view. The view reads through
 * isGranted and shows either a granted or a not-granted status, with the request button going with
 * not-granted. The tests check the state before any read, polling that follows outside changes
 * without asking the user, and a request that asks and then reads at once. They also check the
 * settings addresses each button opens, the wording on X11 where no button shows, and a poll timer
 * that runs only while the view's tab is current.
 */
#include "app/shell/PermissionsView.h"
#include "app/shell/SettingsTabs.h"
#include "app/ui/TextLabel.h"
#include "tests/shell/unit/SettingsViewsSupport.h"
#include "tests/shell/unit/UrlCatcher.h"

#include <QPushButton>
#include <QTabWidget>

#include <map>

namespace paneprobe {
namespace {

using Kind = PermissionService::Kind;
using test::withText;

// The view over permissions a test grants and revokes, on the original
// platform, which has them.
class PermissionsViewTest : public ::testing::Test {
  protected:
    // Every read is counted and answered from system. Every request is recorded and then grants
    // its kind, so a test can flip system to mimic a change made outside the view.
    PermissionsViewTest() {
        view.isGranted = [this](Kind kind) {
            ++reads;
            // operator[] inserts false for a kind missing from the map.
            return system[kind];
        };
        view.request = [this](Kind kind) {
            requests.push_back(kind);
            system[kind] = true;
        };
    }

    // Reading starts only once the view is shown; until then reads stays 0, as the first test
    // checks.
    void show() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    bool showsGranted(Kind kind) const {
        // isVisibleTo(&view) says whether a widget would show once the view does, so it works
        // before show as well.
        const bool granted = view.grantedStatus(kind)->isVisibleTo(&view);
        // Exactly one of the two statuses shows, and the request button goes with "Not granted".
        EXPECT_NE(granted, view.notGrantedStatus(kind)->isVisibleTo(&view));
        EXPECT_NE(granted, view.requestButton(kind)->isVisibleTo(&view));
        return granted;
    }

    // Screen recording starts granted and accessibility does not, so the first read shows one of
    // each.
    std::map<Kind, bool> system{{Kind::screenRecording, true}, {Kind::accessibility, false}};
    std::vector<Kind> requests;
    int reads = 0;
    PermissionsView view{nullptr, PlatformWording::macOS()};
};

TEST_F(PermissionsViewTest, BeforeTheFirstReadBothShowNotGrantedWithTheirRequestButtons) {
    EXPECT_FALSE(showsGranted(Kind::screenRecording));
    EXPECT_FALSE(showsGranted(Kind::accessibility));
    EXPECT_EQ(view.requestButton(Kind::screenRecording)->text(),
              QStringLiteral("Request Screen Recording\u2026"));
    EXPECT_EQ(view.requestButton(Kind::accessibility)->text(), QStringLiteral("Request Accessibility\u2026"));
    EXPECT_EQ(reads, 0);
}

// qWaitFor allows 5000 ms, more than the 2000 ms poll interval, to see each outside change.
TEST_F(PermissionsViewTest, AGrantMadeElsewhereShowsAtTheNextPoll) {
    show();
    EXPECT_TRUE(showsGranted(Kind::screenRecording));
    EXPECT_FALSE(showsGranted(Kind::accessibility));

    system[Kind::accessibility] = true;
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return view.grantedStatus(Kind::accessibility)->isVisible(); }, 5000));
    EXPECT_TRUE(showsGranted(Kind::accessibility));

    system[Kind::screenRecording] = false;
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return view.notGrantedStatus(Kind::screenRecording)->isVisible(); }, 5000));
    EXPECT_FALSE(showsGranted(Kind::screenRecording));
    // Polling only reads: the user is never asked.
    EXPECT_TRUE(requests.empty());
}

// The click records the request, which sets system to true, and the status turns granted with no
// wait for a poll.
TEST_F(PermissionsViewTest, RequestingAsksThenReadsAtOnce) {
    show();
    view.requestButton(Kind::accessibility)->click();
    EXPECT_EQ(requests, std::vector<Kind>{Kind::accessibility});
    EXPECT_TRUE(showsGranted(Kind::accessibility));
}

TEST_F(PermissionsViewTest, OpenSystemSettingsOpensEachKindsAddress) {
    show();
    // The catcher collects URLs of this scheme in the order they open, so the expected list
    // follows the order of the buttons found.
    test::UrlCatcher catcher(QStringLiteral("x-apple.systempreferences"));
    const QList<QPushButton*> buttons = view.findChildren<QPushButton*>();
    std::vector<QPushButton*> open;
    for (QPushButton* button : buttons) {
        if (button->text() == QStringLiteral("Open System Settings")) {
            // Present whatever the state.
            EXPECT_TRUE(button->isVisible());
            open.push_back(button);
        }
    }
    // One button for each kind.
    ASSERT_EQ(open.size(), 2u);
    for (QPushButton* button : open)
        button->click();
    EXPECT_EQ(catcher.urls,
              (std::vector<QUrl>{
                  QUrl(QStringLiteral(
                      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture")),
                  QUrl(QStringLiteral(
                      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"))}));
}

TEST_F(PermissionsViewTest, TellsHowToRevoke) {
    show();
    EXPECT_TRUE(withText<TextLabel>(&view,
                                    "To revoke it, turn Paneprobe off in System Settings \u203a Privacy & "
                                    "Security \u203a Screen Recording."));
}

// X11 has neither permission: both rows say so, with the reason, whatever a
// read answers, and offer no button.
TEST(PermissionsView, OnX11NeitherPermissionIsNeededAndNoButtonShows) {
    // Built with the default wording, which gives the X11 rows checked here.
    PermissionsView view;
    // Every read answers false, yet the rows below must still show the granted status.
    view.isGranted = [](Kind) { return false; };
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (Kind kind : PermissionService::allCases) {
        EXPECT_TRUE(view.grantedStatus(kind)->isVisible());
        EXPECT_FALSE(view.notGrantedStatus(kind)->isVisible());
    }
    int notNeeded = 0;
    for (TextLabel* label : view.findChildren<TextLabel*>()) {
        // The bool adds 1 for each visible label with this text.
        notNeeded += label->text() == QStringLiteral("Not needed on X11") && label->isVisible();
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("Without it"))) << label->text().toStdString();
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("To revoke it"))) << label->text().toStdString();
        // Nothing here is optional: there is nothing to grant.
        EXPECT_FALSE(label->text().contains(QStringLiteral("optional"))) << label->text().toStdString();
    }
    // One for each row.
    EXPECT_EQ(notNeeded, 2);
    EXPECT_TRUE(withText<TextLabel>(&view,
                                    "X11 gives every client the titles of every window, so titles always "
                                    "show. Paneprobe never captures screen images."));
    EXPECT_TRUE(withText<TextLabel>(&view,
                                    "X11 lets every client close windows through the window manager, so "
                                    "Close Window works when the window can be matched with certainty."));
    // Each row is headed by what it is about, not by a permission X11 lacks.
    EXPECT_TRUE(withText<TextLabel>(&view, QStringLiteral("Window titles")));
    EXPECT_TRUE(withText<TextLabel>(&view, QStringLiteral("Closing windows")));
    for (TextLabel* label : view.findChildren<TextLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("Screen Recording")))
            << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("Accessibility"))) << label->text().toStdString();
    }
    for (QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
}

// Uses a real AppModel over in-memory settings so the view is found inside SettingsTabs instead of
// being built alone.
TEST(PermissionsView, PollsOnlyWhileItsTabIsShown) {
    AppModel model(SettingsStore(std::make_shared<InMemoryUserDefaults>()));
    SettingsTabs tabs(model);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    auto* view = tabs.findChild<PermissionsView*>();
    ASSERT_TRUE(view);
    // The tab is not current on open, so nothing polls yet.
    EXPECT_FALSE(view->timer().isActive());

    tabs.tabs()->setCurrentWidget(view);
    EXPECT_TRUE(view->timer().isActive());
    EXPECT_EQ(view->timer().interval(), 2000);
    // After its first read, the view holds a state for both kinds.
    EXPECT_EQ(view->granted().size(), 2u);

    // Leaving the tab stops the timer, and coming back starts it again.
    tabs.tabs()->setCurrentIndex(0);
    EXPECT_FALSE(view->timer().isActive());
    tabs.tabs()->setCurrentWidget(view);
    EXPECT_TRUE(view->timer().isActive());
    // Closing the tabs stops the timer even though the view's tab is current.
    tabs.close();
    EXPECT_FALSE(view->timer().isActive());
}

} // namespace
} // namespace paneprobe
