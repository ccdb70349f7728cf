// What assistive technologies are told about the candidate rows and the
// landing page's glyph.
#include "app/inspection/CandidateRow.h"
#include "app/inspection/LandingView.h"
#include "app/model/AppModel.h"

#include "tests/support/gui/ViewSupport.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// A row for window 5 that has one identical duplicate and one reason.
TEST(AccessibleElementsTest, ACandidateRowIsOneElementThatSaysWhatItShows) {
    Candidate candidate;
    candidate.window = test::makeWindow(5, 999'921, "Editor", Rect(10, 20, 300, 200));
    candidate.duplicateCount = 2;
    candidate.reasons = {"Contains the point"};
    CandidateRow row(candidate, true);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(element);
    // No children, and nothing found at a point inside the row: assistive technology sees the row
    // as a single element, not its separate labels.
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->childAt(row.mapToGlobal(QPoint(40, 10)).x(), row.mapToGlobal(QPoint(40, 10)).y()),
              nullptr);
    const QString name = element->text(QAccessible::Name);
    // The one accessible name must carry the title, "Suggested", the window number and the
    // duplicate count.
    for (const char* part : {"Editor", "Suggested", "Window 5", "×2 identical"})
        EXPECT_TRUE(name.contains(QString::fromUtf8(part))) << name.toStdString();
}

TEST(AccessibleElementsTest, TheLandingPagesLensIsDecoration) {
    // Settings are kept in memory, so the view reads and writes no real user defaults.
    AppModel model{SettingsStore(std::make_shared<InMemoryUserDefaults>())};
    LandingView view(model);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* glyph = view.findChild<LensGlyph*>();
    ASSERT_TRUE(glyph);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(glyph);
    ASSERT_TRUE(element);
    // The lens is invisible to assistive technology, with no role and no name, so screen readers
    // skip it.
    EXPECT_TRUE(element->state().invisible);
    EXPECT_EQ(element->role(), QAccessible::NoRole);
    EXPECT_TRUE(element->text(QAccessible::Name).isEmpty());
}

} // namespace
} // namespace paneprobe
