// A restart confirmed while the main window is hidden: no pane can show its
// sheet, and the pane and its model go before the window is back.
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/RestartSheet.h"
#include "app/detail/WindowDetailView.h"
#include "app/shell/RootView.h"
#include "app/ui/BrowserChrome.h"
#include "tests/support/ScriptedProcess.h"

#include "tests/support/gui/ViewSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;

// The alert is answered after a timed inspection has hidden the main window,
// as its hot key does while the alert is open.
class HidingDialogs : public test::AnsweringDialogs {
  public:
    explicit HidingDialogs(QWidget* mainWindow) : mainWindow_(mainWindow) { answer = true; }

    QWidget* confirm(const DetailConfirmation& confirmation, QWidget* parent, const QObject* context,
                     std::function<void(bool)> answered) override {
        mainWindow_->hide();
        return AnsweringDialogs::confirm(confirmation, parent, context, std::move(answered));
    }

  private:
    QWidget* mainWindow_;
};

RestartSheet* visibleSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<RestartSheet*>(widget); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

TEST(HiddenPaneRestartTest, TheRestartOutlivesItsPaneAndItsSheetShowsWhenTheWindowIsBack) {
    if (getuid() == 0)
        GTEST_SKIP() << "the protection policy refuses root's processes";
    auto app = test::makeAppModel();
    test::ScriptedProcess process;
    process.exitsOnWait = 2;
    WindowDetailModel::Options options;
    options.gatherDetails = [](std::int32_t, const std::optional<std::string>&) {
        return std::optional<ProcessDetails>(test::madeUpDetails());
    };
    options.restartOperations = process.operations();
    options.timing.restart = RestartCoordinator::Timing{5ms, 50ms, 1ms};

    // The browser's cache of models, and the main window's content with the pane.
    QObject cache;
    RootView root(*app);
    const WindowInfo window = test::makeWindow(7, 999'999, "Sample", Rect(100, 120, 640, 480));
    auto* model = new WindowDetailModel(window, {}, {}, {}, options, &cache);
    auto* pane = new WindowDetailView(model, app.get(), &root);
    root.show();
    ASSERT_TRUE(test::runUntil([&] { return !model->loading(); }, 5s));
    ASSERT_TRUE(pane->actionBar()->restartButton()->isEnabled());

    HidingDialogs dialogs(&root);
    pane->actionBar()->restartButton()->click();
    ASSERT_FALSE(root.isVisible());
    const QPointer<RestartCoordinator> restart = model->restart();
    ASSERT_TRUE(restart);
    EXPECT_EQ(pane->lifecycle()->sheet(), nullptr);

    // The application quits, its window leaves the list: the refresh takes
    // the pane and retires the model.
    const QPointer<WindowDetailModel> retired(model);
    BrowserChrome::retirePane(pane);
    model->retire();
    ASSERT_TRUE(test::runUntil(
        [&] { return restart && restart->phase() == RestartCoordinator::Phase::finished(test::kNewPID); },
        5s))
        << "the restart ended with its model";
    EXPECT_FALSE(retired);
    EXPECT_EQ(process.relaunchCalls, 1);
    EXPECT_EQ(visibleSheet(), nullptr) << "no sheet while the main window is hidden";

    root.show();
    ASSERT_TRUE(test::runUntil([] { return visibleSheet() != nullptr; }, 5s));
    RestartSheet* sheet = visibleSheet();
    EXPECT_EQ(sheet->coordinator(), restart.data());
    EXPECT_EQ(sheet->parentWidget(), &root);

    QPushButton* done = test::shownButton(sheet, "Done");
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_EQ(app->refreshToken(), 1);
    EXPECT_TRUE(test::runUntil([&] { return !restart && visibleSheet() == nullptr; }, 5s));
}

} // namespace
} // namespace paneprobe
