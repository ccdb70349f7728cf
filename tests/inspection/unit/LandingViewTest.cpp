/*
 * Tests the landing page shown before any inspection result. The fixture swaps the model's
 * startInspection and startTimed hooks for recorders, so every start that a key, the inspect card
 * or the timed menu asks for lands in a vector in call order. Other tests cover several more
 * pieces: the session note, which appears only when XDG_SESSION_TYPE is wayland; the footer built
 * from a bundle info dictionary; the lens glyph drawn into frames of several sizes; and
 * InspectorView switching between the landing page and one results view per accepted result.
 */
#include "app/inspection/LandingView.h"
#include "app/inspection/InspectorView.h"
#include "app/inspection/ResultsView.h"
#include "app/model/AppModel.h"
#include "app/ui/Brand.h"
#include "app/ui/TextLabel.h"
#include "core/UserDefaults.h"
#include "tests/inspection/unit/FakeDesktop.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/ViewSupport.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace paneprobe {
namespace {

class LandingViewTest : public ::testing::Test {
  protected:
    // The hooks are replaced before any view exists, so each view built from this model reports to
    // the two vectors instead of starting a real inspection.
    LandingViewTest() {
        model.startInspection = [this](std::optional<InspectionMode> mode) { inspections.push_back(mode); };
        model.startTimed = [this](std::optional<int> delay) { timed.push_back(delay); };
    }

    // A landing page in an active window, so its shortcuts work.
    std::unique_ptr<LandingView> shownView() {
        auto view = std::make_unique<LandingView>(model);
        view->resize(900, 700);
        view->show();
        view->activateWindow();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; if the window never becomes active, the test goes on and its key clicks may reach
        // no shortcut.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // Each fixture builds its settings over a fresh in-memory defaults store, so every test starts
    // from the same settings.
    AppModel model{SettingsStore(std::make_shared<InMemoryUserDefaults>())};
    // One entry per call of each hook, kept in call order.
    std::vector<std::optional<InspectionMode>> inspections;
    std::vector<std::optional<int>> timed;
};

TEST_F(LandingViewTest, ReturnAndTheCardStartAnInteractiveInspectionWhateverTheDefaultMode) {
    // A timed default must not change what Return, Enter and the card start.
    model.updateSettings(
        [](AppSettings& settings) { settings.defaultInspectionMode = InspectionMode::timed; });
    auto view = shownView();
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Enter);
    QTest::mouseClick(view->inspectCard(), Qt::LeftButton, {}, view->inspectCard()->rect().center());
    // Three entries, one each for Return, Enter and the card click, and each one is interactive.
    EXPECT_EQ(inspections, (std::vector<std::optional<InspectionMode>>(3, InspectionMode::interactive)));
    EXPECT_TRUE(timed.empty());
}

// Only a Wayland session says that programs which are no X clients are out of reach.
TEST_F(LandingViewTest, AWaylandSessionSaysWhichWindowsCanBeInspected) {
    // Each row pairs a session type with whether a note is expected; only wayland expects one.
    const std::pair<const char*, bool> sessions[] = {{"wayland", true}, {"x11", false}, {"", false}};
    for (const auto& [type, noted] : sessions) {
        SCOPED_TRACE(type);
        test::ScopedEnvironment environment;
        environment.set("XDG_SESSION_TYPE", type);
        // The view is built after the variable is set, so it sees this pass's session type.
        LandingView view(model);
        // ASSERT, so that a missing note ends the pass before its text is read through a null
        // pointer.
        ASSERT_EQ(view.sessionNote() != nullptr, noted);
        if (noted) {
            EXPECT_EQ(view.sessionNote()->text(),
                      QStringLiteral("In a Wayland session only windows of X11 programs can be inspected."));
            // The note must sit in the landing view's own window, not in a window of its own.
            EXPECT_EQ(view.sessionNote()->parentWidget()->window(), &view);
        }
    }
}

TEST_F(LandingViewTest, OnlyTheCardsRoundedShapeTakesClicks) {
    auto view = shownView();
    // Point (1, 1) lies inside the card's rectangle but outside its rounded corner, so the click
    // must start nothing.
    QTest::mouseClick(view->inspectCard(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(inspections.empty());
}

TEST_F(LandingViewTest, BrowseOpensTheAllWindowsSection) {
    auto view = shownView();
    QTest::mouseClick(view->browseButton(), Qt::LeftButton, {}, view->browseButton()->rect().center());
    EXPECT_EQ(model.section(), SidebarSection::windows);
    EXPECT_TRUE(inspections.empty());
}

TEST_F(LandingViewTest, TheTimedMenuOffersThreeDelaysInOrder) {
    auto view = shownView();
    // The menu's actions in order; the loop checks each title and then triggers that action.
    const QList<QAction*> items = view->timedMenuButton()->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    const QStringList titles{"In 3 Seconds", "In 5 Seconds", "In 10 Seconds"};
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), titles[i]);
        // Each pick records its delay, so the three picks give 3, 5 and 10 in that order.
        test::choose(items[i]);
    }
    EXPECT_EQ(timed, (std::vector<std::optional<int>>{3, 5, 10}));
    // The button keeps its fixed title whatever delay was chosen.
    EXPECT_EQ(view->timedMenuButton()->text(), QStringLiteral("Use timed inspection instead"));
}

TEST_F(LandingViewTest, ControlsExplainThemselvesUnderTheAboutPagesTagline) {
    auto view = shownView();
    // The tagline may be the text of any label among the view's children.
    const auto labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == Brand::productTagline(); }));
    EXPECT_EQ(
        view->inspectCard()->toolTip(),
        QStringLiteral(
            "Hide Paneprobe and inspect the window under the pointer (Ctrl+Shift+I). Esc cancels; nothing "
            "underneath is clicked."));
    EXPECT_EQ(
        view->browseButton()->toolTip(),
        QStringLiteral("List every window of every application, including hidden and off-screen ones."));
    EXPECT_EQ(
        view->timedMenuButton()->toolTip(),
        QStringLiteral("Capture the window under the pointer after 3, 5 or 10 seconds – useful for menus and "
                       "windows that disappear when you click."));
}

// Only a string under the short-version key is used. A missing key, or a number such as 2 under
// it, both give 1.0.
TEST(LandingVersionTest, TheFooterShowsTheBundlesShortVersionElseOnePointZero) {
    const struct {
        Dictionary info;
        QString text;
    } cases[] = {
        {Dictionary{{"CFBundleShortVersionString", Value(std::string("2.3"))}}, "Paneprobe 2.3"},
        {Dictionary{}, "Paneprobe 1.0"},
        {Dictionary{{"CFBundleShortVersionString", Value(Number::integer(2))}}, "Paneprobe 1.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LandingView::versionText(c.info), c.text);
    }
}

// Whether any pixel of the image inside the rectangle is drawn.
bool drawnIn(const QImage& image, const QRect& area) {
    // The bounds are inclusive: QRect's right() is left+width-1 and bottom() is top+height-1, so
    // QRect(0, 0, 96, 84) checks x 0..95 and y 0..83.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Any non-zero alpha counts as drawn, so faint antialiased edges count too.
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Frames wider or taller than 96×84 get the same drawing at the top left and nothing beyond it. A
// scale of 2.0 for 192×200 equals the smaller of 192/96 = 2 and 200/84 ≈ 2.38.
TEST(LensGlyphTest, KeepsItsProportionsAtTheTopLeftOfAnyFrame) {
    // 96×84 is the frame that the other renders are compared with.
    const QImage design = LensGlyph::render(QSize(96, 84), Qt::black);
    const QImage wide = LensGlyph::render(QSize(192, 84), Qt::black);
    const QImage tall = LensGlyph::render(QSize(96, 168), Qt::black);
    EXPECT_TRUE(drawnIn(design, QRect(0, 0, 96, 84)));
    // The extra 96 columns of the doubled width stay empty, and so do the extra rows of the
    // doubled height: the glyph is not stretched.
    EXPECT_FALSE(drawnIn(wide, QRect(96, 0, 96, 84)));
    EXPECT_FALSE(drawnIn(tall, QRect(0, 84, 96, 84)));
    // The top-left 96×84 of each larger frame must match the design render pixel for pixel.
    EXPECT_EQ(wide.copy(0, 0, 96, 84), design);
    EXPECT_EQ(tall.copy(0, 0, 96, 84), design);
    // Double the size, the same drawing at twice the scale.
    EXPECT_DOUBLE_EQ(LensGlyph::scale(QSizeF(192, 200)), 2.0);
    // The window's bottom edge is drawn, except inside the gap around the lens.
    EXPECT_TRUE(drawnIn(design, QRect(20, 59, 2, 2)));
    // This is the same row 59 as the drawn edge at x 20, but x 61 falls in the gap around the
    // lens.
    EXPECT_FALSE(drawnIn(design, QRect(61, 59, 2, 2)));
}

// Accepting a result replaces the content with a new ResultsView; setting the same result again
// keeps that view, and setting no result brings back the landing page.
TEST(InspectorViewTest, TheLandingPageUntilAResultThenAFreshViewPerResult) {
    AppModel model{SettingsStore(std::make_shared<InMemoryUserDefaults>())};
    InspectorView view(model);
    EXPECT_NE(dynamic_cast<LandingView*>(view.content()), nullptr);

    InspectionResult first;
    model.accept(first);
    QWidget* firstView = view.content();
    EXPECT_NE(dynamic_cast<ResultsView*>(firstView), nullptr);
    model.setResult(first);
    EXPECT_EQ(view.content(), firstView) << "the same result keeps its view";

    InspectionResult second;
    model.accept(second);
    EXPECT_NE(dynamic_cast<ResultsView*>(view.content()), nullptr);
    // Although second is built just like first, accepting it yields a different view.
    EXPECT_NE(view.content(), firstView);

    model.setResult(std::nullopt);
    EXPECT_NE(dynamic_cast<LandingView*>(view.content()), nullptr);
    // Pending events are processed while the model and the view still exist.
    test::drainEvents();
}

} // namespace
} // namespace paneprobe
