// The main window's panes at the size it opens with and at its minimum size,
// in every section, with a window selected and its detail pane open.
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

#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using test::window;

// The owner and the selected window of the two fake windows below.
constexpr std::int32_t kOwner = 999'811;
constexpr std::uint32_t kWindow = 21;

// Gives the class name, plus the object name in quotes when it is set, for example QLabel "name",
// so a failure names the pane. An unnamed widget gives the class alone.
QString describe(const QWidget* widget) {
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}

// What a pane needs: its own minimum, else the minimum of its content.
int minimumWidth(const QWidget* pane) {
    // A widget with no explicit minimum reports 0 from minimumWidth(), so 0 and a hint of 180 give
    // 180.
    return std::max(pane->minimumWidth(), pane->minimumSizeHint().width());
}

// Every splitter of the window: its shown panes lie side by side inside it,
// none narrower than it needs.
void expectPanesFit(QWidget* window, const char* where) {
    SCOPED_TRACE(where);
    int splitters = 0;
    for (QSplitter* split : window->findChildren<QSplitter*>()) {
        // Hidden splitters are neither checked nor counted, so the count below covers only what is
        // on screen.
        if (!split->isVisible())
            continue;
        ++splitters;
        std::vector<QWidget*> panes;
        // Hidden panes take no room, so they are left out of the containment and overlap checks.
        for (int i = 0; i < split->count(); ++i) {
            if (split->widget(i)->isVisible())
                panes.push_back(split->widget(i));
        }
        for (std::size_t i = 0; i < panes.size(); ++i) {
            // geometry() is in the splitter's coordinates, the same frame as split->rect(), so the
            // containment check compares like with like.
            const QRect pane = panes[i]->geometry();
            EXPECT_TRUE(split->rect().contains(pane))
                << describe(panes[i]).toStdString() << " lies outside its splitter";
            EXPECT_GE(pane.width(), minimumWidth(panes[i])) << describe(panes[i]).toStdString();
            // Each pair is checked once because k starts after i: three panes give three checks.
            for (std::size_t k = i + 1; k < panes.size(); ++k)
                EXPECT_FALSE(pane.intersects(panes[k]->geometry()))
                    << describe(panes[i]).toStdString() << " overlaps " << describe(panes[k]).toStdString();
        }
    }
    // The sidebar's and the section's own split at least.
    EXPECT_GE(splitters, 2);
}

class MainWindowLayoutTest : public ::testing::TestWithParam<SidebarSection> {
  protected:
    MainWindowLayoutTest() {
        list.windows = {window(kWindow, kOwner, "Editor", std::string("A document with a rather long title")),
                        window(22, kOwner, "Editor", std::string("Another document"))};
        test::showFakeListInSections(list);
    }
    // Resets the section view maker so the next test starts without this one.
    ~MainWindowLayoutTest() override { setSectionViewMaker(nullptr); }

    // Shows the section with the first window selected and its detail open.
    void select(MainWindow& main, SidebarSection section) {
        app->setSection(section);
        settle();
        QWidget* view = main.rootView()->sectionView();
        // Inspect only needs its result view, since the accepted result already selected kWindow.
        // The browsers need the selection set on their own models to open a detail pane.
        switch (section) {
        case SidebarSection::inspect:
            ASSERT_TRUE(view->findChild<SelectedResultView*>());
            break;
        case SidebarSection::windows: {
            auto* browser = qobject_cast<WindowBrowserView*>(view);
            browser->model()->setSelection({kWindow});
            ASSERT_TRUE(browser->detailPane());
            break;
        }
        case SidebarSection::processes: {
            auto* browser = qobject_cast<ProcessBrowserView*>(view);
            browser->model()->setSelectedWindow(kWindow);
            ASSERT_TRUE(browser->detailPane());
            break;
        }
        // Any other section needs no selection.
        default:
            break;
        }
    }

    // Lets the posted layout requests and shows run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::FakeWindowList list;
    std::unique_ptr<AppModel> app = test::makeAppModel();
};

TEST_P(MainWindowLayoutTest, PanesNeverOverlapAtTheDefaultAndTheMinimumSize) {
    // A result whose only candidate is kWindow, both suggested and selected, so the Inspect
    // section has something to show.
    InspectionResult result;
    Candidate candidate;
    candidate.window = list.windows.front();
    result.windows = list.windows;
    result.ranking.candidates = {candidate};
    result.ranking.suggestedIndex = 0;
    result.selectedID = kWindow;
    app->accept(result);

    MainWindow main(*app, nullptr);
    main.resize(MainWindow::contentSize);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    settle();
    select(main, GetParam());
    settle();

    // The window opens at its size, and can.
    EXPECT_LE(main.minimumSize().width(), MainWindow::contentSize.width());
    EXPECT_LE(main.minimumSize().height(), MainWindow::contentSize.height());
    // Resized again after the selection, so the default-size check runs on the layout with the
    // detail pane open.
    main.resize(MainWindow::contentSize);
    settle();
    EXPECT_EQ(main.size(), MainWindow::contentSize);
    expectPanesFit(&main, "default size");

    // The smallest size the window allows is where panes are most likely to squeeze or overlap.
    main.resize(main.minimumSize());
    settle();
    expectPanesFit(&main, "minimum size");
}

INSTANTIATE_TEST_SUITE_P(Sections, MainWindowLayoutTest,
                         ::testing::Values(SidebarSection::inspect, SidebarSection::windows,
                                           SidebarSection::processes),
                         [](const auto& info) {
                             // Gives each instance a readable name. Any value other than inspect
                             // or windows is named Processes, which matches the three values
                             // listed.
                             return std::string(info.param == SidebarSection::inspect   ? "Inspect"
                                                : info.param == SidebarSection::windows ? "AllWindows"
                                                                                        : "Processes");
                         });

} // namespace
} // namespace paneprobe
