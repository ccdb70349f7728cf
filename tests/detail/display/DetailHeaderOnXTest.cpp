// The detail header card of real clients' windows on a real X server: one
// line for a title of many lines, the reveal button that gives up its label
// before a line is cut, and the alerts of "Show in File Manager" and "Open
// Application" when nothing answers them.
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/WindowDetailView.h"
#include "app/services/Wording.h"
#include "app/ui/ElidedLabel.h"

#include "tests/support/XClientProcess.h"
#include "tests/support/gui/DetailSupport.h"
#include "tests/support/gui/OverlayProbe.h"
#include "tests/support/gui/ViewSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::listedWindow;
using test::loaded;
using test::makeModel;
using test::runUntil;

// Lets the posted layout requests and shows run.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The program's open alert, once it shows.
QMessageBox* shownAlert() {
    QMessageBox* alert = nullptr;
    runUntil(
        [&] {
            alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return alert && alert->isVisible();
        },
        15s);
    return alert;
}

// A pane of its own, shown at this width.
struct ShownPane {
    ShownPane(WindowDetailModel* model, AppModel* app, int width) : pane(model, app) {
        pane.resize(width, 700);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
        settle();
    }
    DetailHeaderCard* header() { return pane.header(); }
    WindowDetailView pane;
};

TEST(DetailHeaderOnXTest, ATitleWithLineBreaksKeepsTheHeaderOneLineHigh) {
    auto app = test::makeAppModel();
    std::string lines = "Line 1";
    for (int i = 2; i <= 31; ++i)
        lines += "\nLine " + std::to_string(i);
    std::optional<int> oneLineHeight;
    for (const std::string& title : {std::string("Line 1 only"), lines}) {
        SCOPED_TRACE(title.size());
        test::XClientProcess client({"--window", "--name", title});
        const auto id = client.read("window");
        ASSERT_TRUE(id);
        ASSERT_TRUE(client.read("ready"));
        std::optional<WindowInfo> window;
        ASSERT_TRUE(runUntil([&] { return (window = listedWindow(*id)).has_value(); }, 5s));
        ASSERT_EQ(window->title, title);
        auto model = makeModel(*window);
        ASSERT_TRUE(loaded(*model));
        ShownPane shown(model.get(), app.get(), 700);
        ElidedLabel* identifier = shown.header()->identifierLabel();
        // The second line shows the title, on one line.
        ASSERT_TRUE(identifier->fullText().startsWith(QStringLiteral("Line 1")))
            << identifier->fullText().toStdString();
        EXPECT_FALSE(identifier->text().contains(QLatin1Char('\n')));
        EXPECT_LT(identifier->height(), 2 * identifier->fontMetrics().lineSpacing());
        if (!oneLineHeight)
            oneLineHeight = shown.header()->height();
        else
            EXPECT_EQ(shown.header()->height(), *oneLineHeight);
    }
}

class DetailHeaderFixtureTest : public test::LiveFixtureTest {
  protected:
    // Starts the fixture and loads the detail of its main window; null when
    // the start failed or skipped the test, or the detail did not load.
    std::unique_ptr<WindowDetailModel> startedMainModel() {
        start();
        if (stopped())
            return nullptr;
        auto model = makeModel(main);
        if (!loaded(*model)) {
            ADD_FAILURE() << "the detail of the fixture's main window did not load";
            return nullptr;
        }
        return model;
    }
};

// From the narrowest pane to a wide one: while a line of the card is cut,
// the reveal button shows its icon alone; it is labelled again once every
// line fits beside the label.
TEST_F(DetailHeaderFixtureTest, TheRevealButtonGivesUpItsLabelBeforeALineIsCut) {
    auto app = test::makeAppModel();
    auto model = startedMainModel();
    if (!model)
        return;
    ShownPane shown(model.get(), app.get(), 420);
    DetailHeaderCard* card = shown.header();
    QPushButton* reveal = card->revealButton();
    const QString label = Wording::text(Wording::table().revealInFileViewer);
    ASSERT_TRUE(card->subtitle().contains(QStringLiteral("Window")));
    bool compactWithWholeLines = false;
    for (int width = 420; width <= 1400; width += 20) {
        SCOPED_TRACE(width);
        shown.pane.resize(width, 700);
        settle();
        bool cut = false;
        for (ElidedLabel* line : {card->nameLabel(), card->identifierLabel(), card->subtitleLabel()}) {
            cut = cut || line->isCut();
            if (line->isCut()) {
                EXPECT_TRUE(reveal->text().isEmpty())
                    << line->text().toStdString() << " beside the label " << reveal->text().toStdString();
            }
        }
        if (reveal->text().isEmpty() && !cut)
            compactWithWholeLines = true;
        // Icon-only, it keeps its name and help.
        EXPECT_EQ(reveal->accessibleName(), label);
        EXPECT_EQ(reveal->toolTip(), Wording::text(Wording::table().revealHelp));
    }
    // Some widths fit the lines only without the label, and the widest
    // fits them beside it.
    EXPECT_TRUE(compactWithWholeLines);
    EXPECT_EQ(reveal->text(), label);
    EXPECT_FALSE(card->subtitleLabel()->isCut());
}

// Without a file manager on D-Bus nor a handler for folders (the test
// session has neither), a click on "Show in File Manager" says so.
TEST_F(DetailHeaderFixtureTest, ShowInFileManagerSaysWhenNothingShowsTheFile) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager runs on the session bus";
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open may open the folder";
    auto app = test::makeAppModel();
    auto model = startedMainModel();
    if (!model)
        return;
    ASSERT_TRUE(model->process() && model->process()->bundlePath);
    ShownPane shown(model.get(), app.get(), 900);
    QPushButton* reveal = shown.header()->revealButton();
    ASSERT_TRUE(reveal->isEnabled());

    // A real click, placed from where the server has the pane's window.
    ASSERT_EQ(test::xdotool({"windowraise", QString::number(shown.pane.winId())}), 0);
    const QPoint middle = reveal->mapTo(&shown.pane, reveal->rect().center());
    ASSERT_EQ(test::xdotool({"mousemove", "--sync", "--window", QString::number(shown.pane.winId()),
                             QString::number(middle.x()), QString::number(middle.y()), "click", "1"}),
              0);
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    const QString file =
        QString::fromStdString(std::filesystem::path(*model->process()->bundlePath).filename());
    EXPECT_EQ(alert->text(), QStringLiteral("“%1” could not be shown in a file manager.").arg(file));
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("No file manager answered")))
        << alert->informativeText().toStdString();
    alert->close();
    EXPECT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5s));
}

// An application whose program fails as it starts: "Open Application" says
// so, with the reason.
TEST_F(DetailHeaderFixtureTest, OpenApplicationSaysWhenTheApplicationFailsToStart) {
    start();
    if (stopped())
        return;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString entry = folder.filePath(QStringLiteral("broken.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Broken\nExec=false\n");
    file.close();
    ProcessDetails details = test::madeUpDetails(main.ownerPID);
    details.name = "Broken";
    details.bundleIdentifier.reset();
    details.bundlePath = entry.toStdString();

    auto app = test::makeAppModel();
    auto model = test::detailModel(main, details);
    ShownPane shown(model.get(), app.get(), 900);
    DetailHeaderCard* card = shown.header();
    QAction* open = test::menuAction(card->moreMenu(), QStringLiteral("Open Application"));
    ASSERT_TRUE(open && open->isEnabled());
    test::choose(open);
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), card->nameLabel()->fullText() + QStringLiteral(" could not be opened."));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("The application quit before it finished launching (exit status 1)."));
    alert->close();
    EXPECT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5s));
}

} // namespace
} // namespace paneprobe
