// Tooltips that carry window titles, application names or paths show them as
// written, also when they look like markup.
#include "app/browsers/ProcessLine.h"
#include "app/browsers/WindowOutlineModel.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/ui/ElidedLabel.h"

#include "tests/support/gui/BrowserSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using test::shownToolTip;

// Each text reads as markup (a tag, an entity, an ampersand beside a tag with a double space, a
// line break tag); each check compares what shownToolTip gives back with the same characters as
// written.
TEST(PlainToolTipTest, NamesThatLookLikeMarkupAreShownAsWritten) {
    auto app = test::makeAppModel();
    for (const std::string text : {"Use the <p> element", "a &lt; b", "<b>R&D</b>  tools", "x <br> y"}) {
        SCOPED_TRACE(text);
        const QString written = QString::fromStdString(text);

        // The action bar names the application.
        ProcessDetails details = test::madeUpDetails();
        // The action bar takes the application name from the process details. contains is used
        // because the Quit and Restart tooltips hold more words around the name.
        details.name = text;
        auto model = test::detailModel(test::makeWindow(7, 999'999, "Sample", Rect(0, 0, 400, 300)), details);
        DetailActionBar bar(model.get(), app.get());
        for (QPushButton* button : {bar.quitButton(), bar.restartButton()})
            EXPECT_TRUE(shownToolTip(button->toolTip()).contains(written)) << button->toolTip().toStdString();

        // The header card's cut name.
        details.name = text + std::string(80, 'x');
        // Eighty added characters make the name too wide for the 400-pixel card, so the label cuts
        // it (isCut). Its tooltip must then give the whole name, the markup-looking start
        // included.
        auto longName =
            test::detailModel(test::makeWindow(7, 999'999, "Sample", Rect(0, 0, 400, 300)), details);
        DetailHeaderCard card(longName.get(), app.get());
        card.resize(400, 100);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        ASSERT_TRUE(card.nameLabel()->isCut());
        EXPECT_EQ(shownToolTip(card.nameLabel()->toolTip()).toStdString(), details.name);

        // A process line's executable path.
        ProcessRow row;
        row.pid = 999'998;
        row.name = "Tool";
        // The text sits inside a path here, so the whole path, slashes included, must come back
        // from the line's tooltip unchanged.
        row.executablePath = "/opt/" + text + "/bin/tool";
        ProcessLine line(row, false, QIcon());
        EXPECT_EQ(shownToolTip(line.toolTip()).toStdString(), *row.executablePath);

        // A cell of the All Windows table.
        WindowOutlineModel outline;
        outline.setIconProvider([](std::int32_t, const std::optional<std::string>&) { return QIcon(); });
        WindowRow window;
        // Both the title and the application name get the text, so the app and title cells are
        // each checked for a tooltip equal to it.
        window.window = test::makeWindow(9, 999'997, text, Rect(0, 0, 400, 300), text);
        window.appName = text;
        // load must accept the single row before indexOfWindow(9) can find its index.
        ASSERT_TRUE(outline.load({window}, false, std::nullopt));
        const QModelIndex index = outline.indexOfWindow(9);
        for (int column : {WindowOutlineModel::app, WindowOutlineModel::title}) {
            const QString tip = outline.data(index.siblingAtColumn(column), Qt::ToolTipRole).toString();
            EXPECT_EQ(shownToolTip(tip), written) << column;
        }
    }
}

} // namespace
} // namespace paneprobe
