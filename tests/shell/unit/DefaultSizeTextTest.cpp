// What the user reads in the main window at the size it opens with: a process
// row with a long name and the "Parent" badge, and the All Windows table
// beside a selected window's pane.
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/ProcessLine.h"
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/WindowDetailView.h"
#include "app/shell/AppWindows.h"
#include "app/shell/RootView.h"
#include "app/shell/SectionViews.h"
#include "app/ui/ElidedLabel.h"

#include "tests/support/gui/BrowserSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// The largest pid the kernel hands out.
constexpr std::int32_t kOwner = 4'194'304;
// The first fake window, the one each test selects so that a detail pane opens beside the list and
// narrows it.
constexpr std::uint32_t kWindow = 31;

// Lets the posted layout requests and shows run.
void settle() {
    // Each processed event may post further layout or show events, so one round could leave some
    // of them pending.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The label's text fits the label, and the label lies inside `area`.
void expectWhole(const QLabel* label, const QWidget* area, const char* what) {
    // Tags every failure below with the label being checked, since one test calls this helper for
    // several labels.
    SCOPED_TRACE(what);
    // Callers pass findChild results unchecked, as for the pid label, so a missing label fails
    // here and returns from this helper only.
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    // contentsRect leaves out the label's margins and frame. horizontalAdvance measures the text
    // as it is shown, so for a cut name it measures the text that already ends in the ellipsis.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
    // The label's origin is mapped into area's coordinates so its whole rectangle can be compared
    // with area's rect. A label pushed past the viewport's edge shows up as shown.right() beyond
    // area->width().
    const QRect shown(label->mapTo(area, QPoint(0, 0)), label->size());
    EXPECT_TRUE(area->rect().contains(shown))
        << label->text().toStdString() << " reaches x " << shown.right() << " of " << area->width();
}

// Replaces the section view maker so that the Windows and Processes sections read this fixture's
// window list and its one application instead of the desktop.
class DefaultSizeTextTest : public ::testing::Test {
  protected:
    DefaultSizeTextTest() {
        list.windows = {test::window(kWindow, kOwner, "PaneprobeFixture", std::string("Floating Panel")),
                        test::window(32, kOwner, "PaneprobeFixture", std::string("Small Window"))};
        // The maker captures this, so it must be cleared before the fixture is destroyed, which
        // the destructor does.
        setSectionViewMaker([this](SidebarSection section, AppModel& model, QWidget* parent) -> QWidget* {
            if (section == SidebarSection::windows)
                return new WindowBrowserView(model, list.sources(), nullptr, parent);
            // Only the two browser sections are built here. Every other section gets nullptr from
            // this maker.
            if (section != SidebarSection::processes)
                return nullptr;
            ProcessBrowserModel::Sources sources;
            sources.windows = list.sources();
            // applicationName is read when the sources are asked, not when the maker runs, so a
            // test that changes it before building a window sees the new name.
            sources.applications = [this] {
                ProcessBrowserModel::Application fixture;
                fixture.pid = kOwner;
                fixture.localizedName = applicationName;
                fixture.bundleIdentifier = "com.kelpforge.Paneprobe.fixture";
                fixture.version = "1.0";
                return std::vector<ProcessBrowserModel::Application>{fixture};
            };
            // No name comes from the system, and every pid counts as running, the state the first
            // test expects at the end of the summary.
            sources.processName = [](std::int32_t) { return std::nullopt; };
            sources.isRunning = [](std::int32_t) { return true; };
            sources.ownPID = 1;
            return new ProcessBrowserView(model, std::move(sources), parent);
        });
    }
    ~DefaultSizeTextTest() override { setSectionViewMaker(nullptr); }

    // The resize comes before show so that the first layout already happens at contentSize. The
    // final assertion fails if the window ends up at any other size.
    void open(MainWindow& main) {
        main.resize(MainWindow::contentSize);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        settle();
        ASSERT_EQ(main.size(), MainWindow::contentSize);
    }

    // Too long for a process row beside the pane at the default size, so the first test sees it
    // cut. The second test overwrites it in each case.
    std::string applicationName = "PaneprobeFixture with a name longer than a row";
    test::FakeWindowList list;
    std::unique_ptr<AppModel> app = test::makeAppModel();
};

TEST_F(DefaultSizeTextTest, AParentRowCutsItsNameWithAnEllipsisAndKeepsItsState) {
    MainWindow main(*app, nullptr);
    // ASSERT_NO_FATAL_FAILURE turns a failed assertion inside open into a return from this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(open(main));
    // The header card's "Inspect Parent Process" of a child of the fixture.
    app->setProcessFocusPID(kOwner);
    app->setSection(SidebarSection::processes);
    settle();
    // The view comes from the fixture's maker, so the cast fails only if the section did not
    // switch.
    auto* browser = qobject_cast<ProcessBrowserView*>(main.rootView()->sectionView());
    ASSERT_TRUE(browser);
    // Selecting a window opens the detail pane, which takes width from the list. The row is
    // checked against that narrower width.
    browser->model()->setSelectedWindow(kWindow);
    ASSERT_TRUE(browser->detailPane());
    // Lets the list lay out again for the width the pane leaves it.
    settle();

    ProcessLine* line = browser->line(kOwner);
    ASSERT_TRUE(line);
    // The badge is there because kOwner was made the process focus above.
    ASSERT_TRUE(line->findChild<QWidget*>(QStringLiteral("parentBadge")));
    QWidget* viewport = browser->list()->viewport();
    auto* name = line->findChild<QLabel*>(QStringLiteral("name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
    // chopped(1) drops the single ellipsis character, so the shown text must be the start of the
    // full name: for example "PaneprobeFixture with a na…" gives "PaneprobeFixture with a na".
    EXPECT_TRUE(
        QStringLiteral("PaneprobeFixture with a name longer than a row").startsWith(name->text().chopped(1)))
        << name->text().toStdString();
    expectWhole(name, viewport, "name");
    auto* summary = line->findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->text().endsWith(QStringLiteral(" · Running"))) << summary->text().toStdString();
    expectWhole(summary, viewport, "summary");
    // kOwner's seven digits are the widest pid text this row can have.
    expectWhole(line->findChild<QLabel*>(QStringLiteral("pid")), viewport, "pid");
}

// Beside the pane, the name takes all the room its row leaves after the
// version and the badge: it shows whole when it fits there, and is cut only
// as far as it must be, with nothing left empty after the badge.
TEST_F(DefaultSizeTextTest, AProcessNameGetsTheRowsSpareWidth) {
    // The name with and without the badge, and a short name with the badge that should fit whole.
    const struct {
        const char* name;
        bool parent;
    } cases[] = {
        {"PaneprobeFixture", true},
        {"PaneprobeFixture", false},
        {"Fixture", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.parent ? " with the badge" : ""));
        // This is set before the window is built, since the process list reads the application
        // through the sources.
        applicationName = c.name;
        MainWindow main(*app, nullptr);
        ASSERT_NO_FATAL_FAILURE(open(main));
        // Without a focus pid, the row has no badge.
        app->setProcessFocusPID(c.parent ? std::optional<std::int32_t>(kOwner) : std::nullopt);
        app->setSection(SidebarSection::processes);
        settle();
        auto* browser = qobject_cast<ProcessBrowserView*>(main.rootView()->sectionView());
        ASSERT_TRUE(browser);
        browser->model()->setSelectedWindow(kWindow);
        ASSERT_TRUE(browser->detailPane());
        settle();

        ProcessLine* line = browser->line(kOwner);
        ASSERT_TRUE(line);
        auto* name = line->findChild<ElidedLabel*>(QStringLiteral("name"));
        auto* version = line->findChild<QLabel*>(QStringLiteral("version"));
        ASSERT_TRUE(name && version);
        auto* badge = line->findChild<QWidget*>(QStringLiteral("parentBadge"));
        ASSERT_EQ(badge != nullptr, c.parent);
        // What the row leaves the name beside the version and the badge.
        int room = name->parentWidget()->width() - version->width() - 6;
        if (badge)
            room -= badge->width() + 6;
        const int whole = name->sizeHint().width();
        // The name gets at least its full width or the whole room, whichever is less, so it is
        // never cut while space sits unused.
        EXPECT_GE(name->width(), std::min(whole, room)) << name->text().toStdString();
        // Only when the full name fits must it show uncut and exactly as given. Otherwise only the
        // width bound above applies.
        if (whole <= room) {
            EXPECT_FALSE(name->isCut()) << name->text().toStdString();
            EXPECT_EQ(name->text().toStdString(), c.name);
        }
        expectWhole(name, browser->list()->viewport(), "name");
        expectWhole(version, browser->list()->viewport(), "version");
    }
}

// With kWindow selected, the app, title and pid cells must each lie inside the viewport, and the
// pid column must hold kOwner's seven digits.
TEST_F(DefaultSizeTextTest, AllWindowsShowsThePidColumnWholeBesideThePane) {
    MainWindow main(*app, nullptr);
    ASSERT_NO_FATAL_FAILURE(open(main));
    app->setSection(SidebarSection::windows);
    settle();
    auto* browser = qobject_cast<WindowBrowserView*>(main.rootView()->sectionView());
    ASSERT_TRUE(browser);
    browser->model()->setSelection({kWindow});
    ASSERT_TRUE(browser->detailPane());
    settle();

    WindowOutline* outline = browser->outline();
    const QModelIndex row = outline->outlineModel()->indexOfWindow(kWindow);
    ASSERT_TRUE(row.isValid());
    for (int column : {WindowOutlineModel::app, WindowOutlineModel::title, WindowOutlineModel::pid}) {
        SCOPED_TRACE(column);
        const QRect cell = outline->visualRect(row.siblingAtColumn(column));
        EXPECT_TRUE(outline->viewport()->rect().contains(cell))
            << "cell reaches x " << cell.right() << " of " << outline->viewport()->width();
    }
    // Reads the cell's display text, so the width check measures exactly what is drawn.
    const QString pid = row.siblingAtColumn(WindowOutlineModel::pid).data().toString();
    EXPECT_EQ(pid, QString::number(kOwner));
    // The text and the item view's margins on either side.
    const int margin = outline->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, outline) + 1;
    // For example, a margin of 3 and a 49-pixel pid need a section of at least 49 + 2 * 3 = 55.
    EXPECT_GE(outline->header()->sectionSize(WindowOutlineModel::pid),
              outline->fontMetrics().horizontalAdvance(pid) + 2 * margin);
    // The table's room must not come from squeezing the pane below its minimum.
    EXPECT_GE(browser->detailPane()->width(), WindowBrowserView::paneMinimumWidth);
    // The pane's name whole too.
    ElidedLabel* name = browser->detailPane()->header()->nameLabel();
    EXPECT_EQ(name->fullText(), "PaneprobeFixture");
    EXPECT_FALSE(name->isCut()) << name->text().toStdString();
}

} // namespace
} // namespace paneprobe
