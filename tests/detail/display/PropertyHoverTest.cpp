// The copy button of the properties list under the real pointer: it shows on
// the row under the pointer, also after the wheel has scrolled other rows
// there.
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/PropertyRow.h"
#include "tests/support/gui/ViewSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

namespace paneprobe {
namespace {

using test::runUntil;

class PropertyHoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pointer starts off the list; short enough to scroll.
        ASSERT_EQ(xdotool({"mousemove", "--sync", "0", "0"}), 0);
        list.resize(640, 260);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        // Where the window manager has put it, as the server says.
        ASSERT_TRUE(runUntil(
            [&] { return QApplication::topLevelAt(list.mapToGlobal(list.rect().center())) == &list; },
            std::chrono::seconds(5)));
    }

    static int xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments); }

    // The rows that show their copy button.
    std::set<PropertyRow*> hovered() const {
        std::set<PropertyRow*> rows;
        for (PropertyRow* row : list.viewport()->findChildren<PropertyRow*>()) {
            if (row->hover() || row->copyButton()->isEnabled())
                rows.insert(row);
        }
        return rows;
    }

    // The row with a value under the pointer, as the list lays it out now.
    PropertyRow* underPointer() const {
        const QPoint pointer = list.viewport()->mapFromGlobal(QCursor::pos());
        if (!list.viewport()->rect().contains(pointer))
            return nullptr;
        for (PropertyRow* row : list.viewport()->findChildren<PropertyRow*>()) {
            if (row->isVisible() && row->geometry().contains(pointer) && row->property().value)
                return row;
        }
        return nullptr;
    }

    std::unique_ptr<AppModel> app = test::makeAppModel();
    std::unique_ptr<WindowDetailModel> model = test::detailModel(
        test::makeWindow(7, 999'999, "Sample", Rect(100, 120, 640, 480), std::string("Figures")),
        test::madeUpDetails());
    DetailPropertiesList list{model.get(), app.get()};
};

TEST_F(PropertyHoverTest, AfterAWheelScrollOnlyTheRowUnderThePointerShowsItsCopyButton) {
    PropertyRow* first = list.row("win.id");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->property().value);
    list.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(list.viewport()->rect().contains(first->geometry()));
    const QPoint at = first->valueLabel()->mapTo(&list, QPoint(4, first->valueLabel()->height() / 2));
    ASSERT_EQ(xdotool({"mousemove", "--window", QString::number(list.winId()), QString::number(at.x()),
                       QString::number(at.y())}),
              0);
    ASSERT_TRUE(runUntil([&] { return hovered() == std::set<PropertyRow*>{first}; }, std::chrono::seconds(5)))
        << "the row under the pointer";

    // The wheel, until another row stands under the pointer.
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list does not scroll";
    for (int turn = 0;
         turn < 10 && first->geometry().contains(list.viewport()->mapFromGlobal(QCursor::pos())); ++turn) {
        const int before = bar->value();
        ASSERT_EQ(xdotool({"click", "5"}), 0);
        ASSERT_TRUE(runUntil([&] { return bar->value() != before; }, std::chrono::seconds(5)));
    }
    ASSERT_FALSE(first->geometry().contains(list.viewport()->mapFromGlobal(QCursor::pos())));

    // The row that left the pointer hides its button; the one there now
    // shows its own.
    PropertyRow* now = underPointer();
    const std::set<PropertyRow*> expected = now ? std::set<PropertyRow*>{now} : std::set<PropertyRow*>{};
    EXPECT_TRUE(runUntil([&] { return hovered() == expected; }, std::chrono::seconds(5)))
        << "the first row " << (first->hover() ? "still shows" : "hides") << " its button; the row there now "
        << (now ? now->property().key : std::string("(none)"));

    // The pointer moves on to another row: the row it left hides its button.
    PropertyRow* next = nullptr;
    for (PropertyRow* row : list.viewport()->findChildren<PropertyRow*>()) {
        if (row != now && row->isVisible() && row->property().value &&
            list.viewport()->rect().contains(row->geometry()))
            next = row;
    }
    ASSERT_TRUE(next);
    const QPoint there = next->valueLabel()->mapTo(&list, QPoint(4, next->valueLabel()->height() / 2));
    ASSERT_EQ(xdotool({"mousemove", "--window", QString::number(list.winId()), QString::number(there.x()),
                       QString::number(there.y())}),
              0);
    EXPECT_TRUE(runUntil([&] { return hovered() == std::set<PropertyRow*>{next}; }, std::chrono::seconds(5)))
        << "hovered rows: " << hovered().size();

    // And back up: the row under the pointer then shows it, and no other.
    ASSERT_EQ(xdotool({"click", "--repeat", "10", "4"}), 0);
    ASSERT_TRUE(runUntil([&] { return bar->value() == 0; }, std::chrono::seconds(5)));
    PropertyRow* last = underPointer();
    ASSERT_NE(last, next);
    EXPECT_TRUE(runUntil(
        [&] { return hovered() == (last ? std::set<PropertyRow*>{last} : std::set<PropertyRow*>{}); },
        std::chrono::seconds(5)));
}

} // namespace
} // namespace paneprobe
