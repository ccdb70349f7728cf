// A window of another process whose title is as long as the reader keeps,
// selected in All Windows with the mouse: what the table and the detail lay
// out is its start, while copies and exports keep the whole title.
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/browsers/WindowOutlineModel.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/PropertyRow.h"
#include "app/detail/WindowDetailView.h"
#include "app/ui/QtText.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ViewSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

// A title of about 64 KB made of `piece` over and over.
std::string repeated(const std::string& piece) {
    std::string title;
    while (title.size() + piece.size() <= 64000)
        title += piece;
    return title;
}

std::string readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

TEST(LongTitleTest, RowsAndLabelsLayOutTheStartAndCopiesAndExportsKeepTheWholeTitle) {
    test::ForeignWindows others(1, "Long title");
    ASSERT_TRUE(others.ready());
    const xcb_window_t id = others.windows().front();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::AnsweringDialogs dialogs;
    AppSettings settings;
    settings.redactSensitiveData = false;
    auto app = test::makeAppModel(settings);
    WindowBrowserView view(*app, BrowserSources::live(), std::make_shared<InMemoryUserDefaults>());
    view.resize(1400, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    WindowOutline& outline = *view.outline();
    WindowOutlineModel& table = *outline.outlineModel();

    const struct {
        const char* what;
        std::string title;
    } cases[] = {
        {"Hebrew between direction controls",
         repeated("\u202E\u05E9\u05DC\u05D5\u05DD abc \u2067\u05E2\u05D5\u05DC\u05DD\u2069 123 \u202C ")},
        {"a character per line", repeated("x\n")},
        {"one long word", repeated("w")},
    };
    test::XTestClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client.setProperty(id, "_NET_WM_NAME", "UTF8_STRING", 8, c.title.data(),
                           static_cast<std::uint32_t>(c.title.size()));
        client.sync();
        view.refreshAction()->trigger();
        QModelIndex row;
        ASSERT_TRUE(runUntil(
            [&] {
                row = table.indexOfWindow(id);
                return row.isValid() && table.windowRow(row)->window.title == c.title;
            },
            10s));

        // What the detail and the table take, as read (its ends trimmed).
        const std::string title = table.windowRow(row)->window.displayTitle().value_or("");
        ASSERT_GT(title.size(), 60000u);

        // The cell and its tooltip hold the start of the title.
        const QModelIndex cell = row.siblingAtColumn(WindowOutlineModel::title);
        EXPECT_LE(cell.data(Qt::DisplayRole).toString().size(), kShownCharacters + 1);
        EXPECT_LE(test::shownToolTip(cell.data(Qt::ToolTipRole).toString()).size(), kShownCharacters + 1);

        outline.clearSelection();
        outline.scrollTo(row);
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(row).center());
        ASSERT_TRUE(runUntil(
            [&] {
                WindowDetailView* pane = view.detailPane();
                return pane && pane->model() && pane->model()->id() == id && !pane->model()->loading() &&
                       pane->isVisible();
            },
            10s));
        WindowDetailView& pane = *view.detailPane();
        QTest::qWait(0);

        // No label lays out more than the start of a line or a few lines.
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&view))
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_LE(label->text().size(), 3 * (kShownCharacters + 1));
            EXPECT_LT(label->sizeHint().width(), 40 * kShownCharacters);
            EXPECT_LE(test::shownToolTip(label->toolTip()).size(), kShownCharacters + 1);
        }

        // The title's row of the detail copies the whole title.
        PropertyRow* titleRow = nullptr;
        for (PropertyRow* property : pane.properties()->findChildren<PropertyRow*>()) {
            if (property->property().value == title)
                titleRow = property;
        }
        ASSERT_NE(titleRow, nullptr);
        // In view first: a row scrolled out of the list gets no entry.
        DetailPropertiesList& list = *pane.properties();
        for (int i = 0; i < list.count(); ++i) {
            if (list.itemWidget(list.item(i)) == titleRow)
                list.scrollToItem(list.item(i));
        }
        ASSERT_TRUE(
            runUntil([&] { return titleRow->isVisible() && !titleRow->visibleRegion().isEmpty(); }, 5s));
        // From elsewhere: a row made under the pointer may see no entry.
        QTest::mouseMove(outline.viewport(), QPoint(5, 5));
        QTest::mouseMove(titleRow, QPoint(10, 5));
        ASSERT_TRUE(runUntil([&] { return titleRow->copyButton()->isEnabled(); }, 5s));
        QTest::mouseClick(titleRow->copyButton(), Qt::LeftButton);
        EXPECT_EQ(test::clipboardText().toStdString(), title);

        // The table's copy and its export hold it whole (menu items run
        // their handlers queued).
        QApplication::clipboard()->clear();
        view.copySelectedAction()->trigger();
        EXPECT_TRUE(runUntil(
            [&] { return test::clipboardText().toStdString().find(title) != std::string::npos; }, 5s));
        const std::size_t panels = dialogs.csvPanels.size();
        dialogs.savePath = folder.filePath(QStringLiteral("rows.csv")).toStdString();
        view.exportAction()->trigger();
        ASSERT_TRUE(runUntil([&] { return dialogs.csvPanels.size() > panels; }, 5s));
        EXPECT_NE(readFile(folder.filePath(QStringLiteral("rows.csv"))).find(title), std::string::npos);
    }
}

} // namespace
} // namespace paneprobe
