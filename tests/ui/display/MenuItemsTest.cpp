// Menu items chosen with real input on a real X server, whose handlers let
// the menu's owner go: the handler runs after the menu has returned.
#include "app/ui/MenuItems.h"
#include "platform/x11/XConnection.h"
#include "tests/support/XTestClient.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// How deep the event loop is inside a menu's own event handling.
int insideMenu = 0;

// A menu that counts itself in while it handles an event. The count is not
// a member: the menu may be gone when its handling returns.
class WatchedMenu : public QMenu {
  public:
    using QMenu::QMenu;

  protected:
    bool event(QEvent* event) override {
        ++insideMenu;
        const bool handled = QMenu::event(event);
        --insideMenu;
        return handled;
    }
};

// Whether another client holds the keyboard: the open menu's grab, which
// takes the keys typed next.
bool keyboardIsGrabbed() {
    test::XTestClient other;
    xcb_connection_t* c = other.connection();
    XReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    other.sync();
    return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

struct Choice {
    const char* name;
    bool checkable;
    bool byKeyboard;
};

void PrintTo(const Choice& choice, std::ostream* out) {
    *out << choice.name;
}

class MenuItemsTest : public ::testing::TestWithParam<Choice> {};

TEST_P(MenuItemsTest, AHandlerThatDeletesTheMenusOwnerRunsAfterTheMenuReturned) {
    const Choice& choice = GetParam();
    QPointer<QWidget> owner = new QWidget;
    owner->setWindowTitle(QStringLiteral("Menu owner"));
    owner->resize(400, 300);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    auto* menu = new WatchedMenu(owner);
    QPointer<QMenu> watchedMenu = menu;
    menu->addAction(QStringLiteral("First"));
    QAction* item = menu->addAction(QStringLiteral("Close the owner"));

    int runs = 0;
    bool ranInsideMenu = false;
    bool menuShownWhenRun = false;
    const auto handler = [&] {
        ++runs;
        ranInsideMenu = insideMenu > 0;
        menuShownWhenRun = watchedMenu && watchedMenu->isVisible();
        delete owner.data();
    };
    if (choice.checkable) {
        item->setCheckable(true);
        MenuItems::onToggled(item, owner, [handler](bool) { handler(); });
    } else {
        MenuItems::onChosen(item, owner, handler);
    }

    menu->popup(owner->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_TRUE(QTest::qWaitFor(keyboardIsGrabbed, 10000));
    if (choice.byKeyboard) {
        menu->setActiveAction(item);
        ASSERT_EQ(QProcess::execute("xdotool", {"key", "Return"}), 0);
    } else {
        const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
        ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()),
                                                QString::number(centre.y()), "click", "1"}),
                  0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ranInsideMenu) << "the handler ran inside the menu's activation";
    EXPECT_FALSE(menuShownWhenRun);
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(watchedMenu.isNull());
    delete owner.data();
}

INSTANTIATE_TEST_SUITE_P(Items, MenuItemsTest,
                         ::testing::Values(Choice{"ChosenByClick", false, false},
                                           Choice{"ChosenByReturn", false, true},
                                           Choice{"ToggledByClick", true, false},
                                           Choice{"ToggledByReturn", true, true}),
                         [](const ::testing::TestParamInfo<Choice>& info) { return info.param.name; });

} // namespace
} // namespace paneprobe
