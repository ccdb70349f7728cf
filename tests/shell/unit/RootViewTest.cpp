/*
 * Checks that RootView keeps its sidebar selection, its section view and its title in step with
 * the section held by AppModel. The fixture builds the model on in-memory user defaults and shows
 * the root view at a fixed size. Two helpers read the state back: one maps the single selected
 * sidebar row to a section by its title text, the other maps the shown view to a section by its
 * widget type. The tests drive the model or the mouse, then compare both readings, the lifetime of
 * the replaced view and the sidebar's splitter limits.
 */
#include "app/shell/RootView.h"
#include "app/browsers/ProcessBrowserView.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/inspection/InspectorView.h"
#include "app/model/AppModel.h"
#include "app/shell/AboutView.h"
#include "app/shell/SettingsTabs.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace paneprobe {
namespace {

class RootViewTest : public ::testing::Test {
  protected:
    // The model is declared before root, so it is built first and the reference that root takes is
    // valid. Waiting for exposure makes the later visibility checks and synthetic clicks act on a
    // mapped window.
    RootViewTest() : model(SettingsStore(std::make_shared<InMemoryUserDefaults>())), root(model) {
        root.resize(1080, 700);
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
    }

    // Gives nullopt when no row or several rows are selected, or when the row's text matches no
    // section title.
    std::optional<SidebarSection> selectedRow() const {
        const auto rows = root.sidebarList()->selectedItems();
        if (rows.size() != 1)
            return std::nullopt;
        for (SidebarSection section : allSidebarSections) {
            // The title is converted with an explicit length, so it need not be null-terminated.
            if (rows.front()->text() ==
                QString::fromUtf8(title(section).data(), qsizetype(title(section).size())))
                return section;
        }
        return std::nullopt;
    }

    // Tries each view type in turn. Anything left over counts as processes, but the expectation
    // records a failure if it is not a ProcessBrowserView.
    SidebarSection shownSection() const {
        if (qobject_cast<InspectorView*>(root.sectionView()))
            return SidebarSection::inspect;
        if (qobject_cast<SettingsTabs*>(root.sectionView()))
            return SidebarSection::settings;
        if (qobject_cast<AboutView*>(root.sectionView()))
            return SidebarSection::about;
        if (qobject_cast<WindowBrowserView*>(root.sectionView()))
            return SidebarSection::windows;
        EXPECT_TRUE(qobject_cast<ProcessBrowserView*>(root.sectionView()));
        return SidebarSection::processes;
    }

    AppModel model;
    RootView root;
};

TEST_F(RootViewTest, AssigningTheSectionSelectsTheRowAndRebuildsTheView) {
    // The root view opens on the inspect section.
    EXPECT_EQ(selectedRow(), SidebarSection::inspect);
    EXPECT_EQ(shownSection(), SidebarSection::inspect);
    // Each section is visited once, and the loop ends back on inspect so the last switch also
    // replaces a view.
    for (SidebarSection section : {SidebarSection::processes, SidebarSection::about, SidebarSection::windows,
                                   SidebarSection::settings, SidebarSection::inspect}) {
        // A QPointer goes null when its widget is destroyed, which is how the test sees the
        // deferred deletion below.
        QPointer<QWidget> before = root.sectionView();
        model.setSection(section);
        EXPECT_EQ(selectedRow(), section);
        EXPECT_EQ(shownSection(), section);
        // Right after the switch the old view must be hidden or already gone.
        EXPECT_FALSE(before && before->isVisible());
        // The previous section's view and its models go once the event loop
        // has them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull());
    }
}

// "Inspect Parent Process" in the header card's menu, or the tray's "Browse
// All Windows" while an alert of the view is open: the view that asks for
// the switch is still running code of its own when the switch returns.
TEST_F(RootViewTest, ASwitchFromInsideTheShownViewKeepsItUntilItsHandlerReturns) {
    model.setSection(SidebarSection::windows);
    const QPointer<QWidget> before = root.sectionView();
    // The button is a child of the old view, so it dies with it. The handler runs inside the old
    // view's own click, and both guards must still be alive after setSection returns, which rules
    // out deleting the view at once.
    auto* action = new QPushButton(QStringLiteral("Inspect Parent Process"), before);
    bool aliveInHandler = false;
    QObject::connect(action, &QPushButton::clicked, action, [&, guard = QPointer<QPushButton>(action)] {
        model.setSection(SidebarSection::processes);
        aliveInHandler = guard && before;
    });
    action->click();
    EXPECT_TRUE(aliveInHandler);
    EXPECT_EQ(shownSection(), SidebarSection::processes);
    EXPECT_FALSE(before && before->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
}

TEST_F(RootViewTest, TheTitleFollowsTheSection) {
    QStringList titles;
    // Connected after construction, so only the two switches below are recorded, in order.
    QObject::connect(&root, &RootView::navigationTitleChanged,
                     [&](const QString& title) { titles.append(title); });
    model.setSection(SidebarSection::processes);
    EXPECT_EQ(root.navigationTitle(), QStringLiteral("Applications & Processes"));
    model.setSection(SidebarSection::about);
    EXPECT_EQ(titles, (QStringList{"Applications & Processes", "About"}));
}

// Assigning the section already shown must not rebuild it: the view pointer stays the same.
TEST_F(RootViewTest, ReassigningTheShownSectionKeepsItsView) {
    model.setSection(SidebarSection::windows);
    QWidget* view = root.sectionView();
    model.setSection(SidebarSection::windows);
    EXPECT_EQ(root.sectionView(), view);
}

TEST_F(RootViewTest, ClickingARowSwitchesAndClickingBelowTheRowsKeepsTheSection) {
    QListWidget* list = root.sidebarList();
    // value(0) yields null when no row has this exact text, which the assert catches before the
    // click.
    QListWidgetItem* about = list->findItems(QStringLiteral("About"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(about);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(about).center());
    EXPECT_EQ(model.section(), SidebarSection::about);

    // A point 5 px above the viewport's bottom edge. The assert checks that no row lies there
    // before the click relies on it.
    const QPoint empty(list->viewport()->width() / 2, list->viewport()->height() - 5);
    ASSERT_FALSE(list->itemAt(empty));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(model.section(), SidebarSection::about);
    EXPECT_EQ(selectedRow(), SidebarSection::about);

    // The gap between the two groups is not a row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(model.section(), SidebarSection::about);
}

// At a window width of 1080 the sidebar starts at its ideal width. Asking the splitter for 50 px
// clamps it to the minimum, and asking for 600 px clamps it to the maximum.
TEST_F(RootViewTest, TheSidebarStaysBetween200And280Wide) {
    QSplitter* splitter = root.splitter();
    EXPECT_EQ(root.sidebar()->width(), RootView::sidebarIdealWidth);
    splitter->setSizes({50, 1030});
    EXPECT_EQ(root.sidebar()->width(), RootView::sidebarMinimumWidth);
    splitter->setSizes({600, 480});
    EXPECT_EQ(root.sidebar()->width(), RootView::sidebarMaximumWidth);
}

TEST_F(RootViewTest, ToggleSidebarHidesAndShowsIt) {
    // Two toggles return the sidebar to visible.
    root.toggleSidebar();
    EXPECT_FALSE(root.sidebar()->isVisible());
    root.toggleSidebar();
    EXPECT_TRUE(root.sidebar()->isVisible());
}

} // namespace
} // namespace paneprobe
