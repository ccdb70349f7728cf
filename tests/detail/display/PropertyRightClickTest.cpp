// Right clicks on the properties list with the real pointer: inside a
// selection of several rows the selection stays and the menu's Copy takes all
// of it, on the values as on the labels.
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/PropertyRow.h"
#include "tests/support/gui/ViewSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace paneprobe {
namespace {

using test::clipboardText;
using test::runUntil;

// Selects where the right click lands in a row, making each test run once per column.
enum class Column { label, value };

class PropertyRightClickTest : public ::testing::TestWithParam<Column> {
  protected:
    // The list must be exposed and active before xdotool sends clicks. Otherwise the synthesized
    // input could reach no window or another one.
    void SetUp() override {
        list.resize(640, 900);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    }

    // The middle of the row's label or value, in the list window.
    QPoint spot(const std::string& key, Column column) const {
        // `list.row` is used without a null check, so `key` must name a row the list shows.
        PropertyRow* row = list.row(key);
        if (column == Column::value)
            return row->valueLabel()->mapTo(&list, QPoint(4, row->valueLabel()->height() / 2));
        // For the label column, clicks land 20 pixels in from the row's left edge, at half the
        // row's height.
        return row->mapTo(&list, QPoint(20, row->height() / 2));
    }

    // Returns xdotool's exit status; 0 means the run succeeded. QProcess::execute returns −2 when
    // the program cannot start and −1 when it crashes.
    static int xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments); }

    // Moves the pointer, holds each modifier key, clicks, then releases the keys, all in one
    // xdotool run. This way the modifiers are held only around the click.
    void clickAt(QPoint at, const QString& button, const QStringList& keys = {}) {
        QStringList arguments{"mousemove", "--window", QString::number(list.winId()), QString::number(at.x()),
                              QString::number(at.y())};
        for (const QString& key : keys)
            arguments << "keydown" << key;
        arguments << "click" << button;
        for (const QString& key : keys)
            arguments << "keyup" << key;
        ASSERT_EQ(xdotool(arguments), 0);
    }

    // The menu a right click opened; none after a while.
    static QMenu* openMenu() {
        // The result of `runUntil` is ignored, so after five seconds without a popup this returns
        // null for the caller to check.
        runUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                 std::chrono::seconds(5));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Redaction is turned off so the copied lines show real values such as "Window ID: 7".
    std::unique_ptr<AppModel> app = test::makeAppModel(AppSettings{.redactSensitiveData = false});
    std::unique_ptr<WindowDetailModel> model = test::detailModel(
        test::makeWindow(7, 999'999, "Sample", Rect(100, 120, 640, 480), std::string("Figures")),
        test::madeUpDetails());
    DetailPropertiesList list{model.get(), app.get()};
};

TEST_P(PropertyRightClickTest, ARightClickInsideTheSelectionKeepsItAndCopiesAllOfIt) {
    const Column column = GetParam();
    // A plain click then a Ctrl-click, both on labels, build a selection of two rows whichever
    // column is being tested.
    clickAt(spot("win.id", Column::label), "1");
    clickAt(spot("proc.exe", Column::label), "1", {"ctrl"});
    const std::set<std::string> both{"win.id", "proc.exe"};
    ASSERT_TRUE(runUntil([&] { return list.selection() == both; }, std::chrono::seconds(5)));

    // The right click lands on a row that is already selected, in the parameter's column.
    clickAt(spot("proc.exe", column), "3");
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(list.selection(), both);
    QAction* copy = test::menuAction(menu, "Copy");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(test::menuAction(menu, "Copy All Details")) << "the list's own menu";
    // The clipboard is emptied so the wait below can only succeed once Copy has written to it.
    QApplication::clipboard()->clear();
    // Action geometry is relative to the menu, so the click is placed in the menu's own window
    // rather than the list's.
    const QPoint item = menu->actionGeometry(copy).center();
    ASSERT_EQ(xdotool({"mousemove", "--window", QString::number(menu->winId()), QString::number(item.x()),
                       QString::number(item.y()), "click", "1"}),
              0);
    ASSERT_TRUE(runUntil([] { return !clipboardText().isEmpty(); }, std::chrono::seconds(5)));
    // One line per selected row, in list order: the window ID first, then the executable.
    const QStringList lines = clipboardText().split('\n');
    ASSERT_EQ(lines.size(), 2) << clipboardText().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Window ID: 7"));
    EXPECT_TRUE(lines[1].startsWith("Executable: "));

    // Outside the selection, the row clicked becomes the selection.
    ASSERT_TRUE(
        runUntil([] { return QApplication::activePopupWidget() == nullptr; }, std::chrono::seconds(5)));
    // `win.pid` was not selected, so this right click must replace the two-row selection with this
    // row alone.
    clickAt(spot("win.pid", column), "3");
    menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(list.selection(), (std::set<std::string>{"win.pid"}));
    menu->close();
}

// Names the two instances "Label" and "Value" after their column.
INSTANTIATE_TEST_SUITE_P(Columns, PropertyRightClickTest, ::testing::Values(Column::label, Column::value),
                         [](const auto& info) {
                             return std::string(info.param == Column::label ? "Label" : "Value");
                         });

} // namespace
} // namespace paneprobe
