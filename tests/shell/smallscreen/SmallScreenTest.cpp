// The main window on a 1,024 × 600 screen (the X session of this test has
// one): in every section, with a window selected and its detail pane shown,
// it fits the screen with its frame, and its panes lie side by side.
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/inspection/SelectedResultView.h"
#include "app/model/InspectionResult.h"
#include "app/shell/AppWindows.h"
#include "app/shell/RootView.h"
#include "app/shell/SectionViews.h"
#include "tests/shell/FakeListSections.h"
#include "tests/support/gui/BrowserSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace paneprobe {
namespace {

// Both fake windows share this owner, and kWindow is the one the inspection result selects and
// each browser is told to select, so every section shows its detail for the same window.
constexpr std::int32_t kOwner = 999'813;
constexpr std::uint32_t kWindow = 41;

// Gives a pane's class name so that a failed check says which pane was too narrow or out of place.
QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className());
}

// Runs once per sidebar section. The constructor lists two windows of one owner, the first with a
// title too long for a narrow pane, and shows that list in the sections. It then has the model
// accept a result whose only candidate, suggested index and selected ID are the first window, so
// the inspect section has a result to show.
class SmallScreenTest : public ::testing::TestWithParam<SidebarSection> {
  protected:
    SmallScreenTest() {
        list.windows = {
            test::window(
                kWindow, kOwner, "Editor",
                std::string("A document with a title far too long for a narrow list or pane to show")),
            test::window(42, kOwner, "Editor", std::string("Another document"))};
        test::showFakeListInSections(list);
        InspectionResult result;
        Candidate candidate;
        candidate.window = list.windows.front();
        result.windows = list.windows;
        result.ranking.candidates = {candidate};
        result.ranking.suggestedIndex = 0;
        result.selectedID = kWindow;
        app->accept(result);
    }
    // Clears the section view maker when each test ends, so the next test starts with none set.
    ~SmallScreenTest() override { setSectionViewMaker(nullptr); }

    // Five rounds of events, not one, because layout and selection updates can post further events
    // while a round is handled.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::FakeWindowList list;
    std::unique_ptr<AppModel> app = test::makeAppModel();
};

TEST_P(SmallScreenTest, TheWindowWithItsPaneFitsTheScreen) {
    // The available area leaves out panels, so a window that fits it is not covered by them.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(QGuiApplication::primaryScreen()->geometry().width(), 1024)
        << "the session's screen is too large";
    ASSERT_LE(QGuiApplication::primaryScreen()->geometry().height(), 600)
        << "the session's screen is too large";

    MainWindow main(*app, nullptr);
    app->setSection(GetParam());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    settle();
    QWidget* view = main.rootView()->sectionView();
    // The window browser takes a set of IDs and the process browser a single window. The inspect
    // section already has its result from the constructor, and settings and about need no
    // selection.
    if (auto* browser = qobject_cast<WindowBrowserView*>(view)) {
        browser->model()->setSelection({kWindow});
        ASSERT_TRUE(browser->detailPane());
    } else if (auto* browser = qobject_cast<ProcessBrowserView*>(view)) {
        browser->model()->setSelectedWindow(kWindow);
        ASSERT_TRUE(browser->detailPane());
    } else if (GetParam() == SidebarSection::inspect) {
        ASSERT_TRUE(view->findChild<SelectedResultView*>());
    }
    settle();

    // The frame the window manager put around it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.frameGeometry().size() != main.size(); }, 5000));
    // The frame's size is the outer size less the client size. For example, 1000 × 580 outside and
    // 980 × 550 inside give 20 × 30, which is added to the minimum size before it is compared with
    // the available area.
    const QSize frame = main.frameGeometry().size() - main.size();
    const QSize smallest = main.minimumSize() + frame;
    EXPECT_LE(smallest.width(), available.width()) << "minimum " << main.minimumSize().width();
    EXPECT_LE(smallest.height(), available.height()) << "minimum " << main.minimumSize().height();

    // At that size the panes lie side by side, none narrower than it needs.
    main.resize(main.minimumSize());
    // The resize goes through the window manager, so the size changes only later and the test has
    // to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.size() == main.minimumSize(); }, 5000));
    settle();
    // Hidden splitters and hidden panes are skipped, because they are not laid out and their
    // geometry says nothing.
    for (QSplitter* split : main.findChildren<QSplitter*>()) {
        if (!split->isVisible())
            continue;
        for (int i = 0; i < split->count(); ++i) {
            QWidget* pane = split->widget(i);
            if (!pane->isVisible())
                continue;
            // A pane's geometry is relative to its splitter, so it must lie inside the splitter's
            // own rect. Its width must also reach the larger of its minimum width and its minimum
            // size hint, or the splitter has squeezed it.
            EXPECT_TRUE(split->rect().contains(pane->geometry()))
                << describe(pane).toStdString() << " lies outside its splitter";
            EXPECT_GE(pane->width(), std::max(pane->minimumWidth(), pane->minimumSizeHint().width()))
                << describe(pane).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, SmallScreenTest,
                         ::testing::Values(SidebarSection::inspect, SidebarSection::windows,
                                           SidebarSection::processes, SidebarSection::settings,
                                           SidebarSection::about),
                         [](const auto& info) {
                             // Each value becomes the test's name suffix, and any value not listed
                             // is named About.
                             switch (info.param) {
                             case SidebarSection::inspect:
                                 return std::string("Inspect");
                             case SidebarSection::windows:
                                 return std::string("AllWindows");
                             case SidebarSection::processes:
                                 return std::string("Processes");
                             case SidebarSection::settings:
                                 return std::string("Settings");
                             default:
                                 return std::string("About");
                             }
                         });

} // namespace
} // namespace paneprobe
