// The standard confirmation alerts as they are shown, answered while open.
#include "app/detail/DetailDialogs.h"
#include "app/detail/DetailActions.h"

#include "tests/support/gui/ViewSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace paneprobe {
namespace {

// What show() reads off a shown alert before it cancels it: the icon as an image, the text colour
// of the action button and of the cancel button, and the action button's "destructive" property.
struct Shown {
    QImage icon;
    QColor actionText;
    QColor cancelText;
    bool destructive = false;
};

// Shows the alert, reads it and cancels it.
Shown show(const DetailConfirmation& confirmation) {
    Shown shown;
    QObject context;
    std::optional<bool> answer;
    // The QObject named context bounds the answer callback; the callback stores the result in
    // answer, so the test can check that cancelling reports false.
    auto* alert = qobject_cast<QMessageBox*>(DetailDialogs().confirm(
        confirmation, nullptr, &context, [&](bool confirmed) { answer = confirmed; }));
    if (!alert) {
        ADD_FAILURE() << "no alert";
        return shown;
    }
    shown.icon = alert->iconPixmap().toImage();
    // The action is the last button whose role is not RejectRole; starting from the first button
    // keeps a button here when every button rejects.
    QAbstractButton* action = alert->buttons().value(0);
    for (QAbstractButton* button : alert->buttons()) {
        if (alert->buttonRole(button) != QMessageBox::RejectRole)
            action = button;
    }
    shown.actionText = action->palette().color(QPalette::ButtonText);
    shown.cancelText = alert->escapeButton()->palette().color(QPalette::ButtonText);
    shown.destructive = action->property("destructive").toBool();
    // Clicking the escape button is the user's cancel; the callback must have run by the time
    // click() returns, with false.
    alert->escapeButton()->click();
    EXPECT_EQ(answer, false);
    return shown;
}

TEST(DetailDialogsTest, TheForceQuitAlertLooksDestructiveAndTheQuitAlertDoesNot) {
    // The same plain red icon goes on both alerts, so a red pixel at (8, 8) shows that the
    // application's icon is drawn, and any other colour shows that something covers it.
    QPixmap red(64, 64);
    red.fill(Qt::red);
    const WindowInfo window = test::makeWindow(7, 999'911, "Sample", Rect(0, 0, 100, 100));
    auto model = test::detailModel(window, test::madeUpDetails(999'911));
    DetailConfirmation quit = DetailActions::quitConfirmation(*model, false);
    DetailConfirmation force = DetailActions::quitConfirmation(*model, true);
    quit.icon = force.icon = QIcon(red);

    const Shown plain = show(quit);
    const Shown critical = show(force);
    ASSERT_FALSE(plain.icon.isNull());
    ASSERT_FALSE(critical.icon.isNull());
    // The quit alert shows the application's icon; the force-quit alert the
    // critical symbol, which the application's icon does not cover.
    EXPECT_EQ(plain.icon.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_NE(critical.icon.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_NE(critical.icon, plain.icon);

    EXPECT_FALSE(plain.destructive);
    EXPECT_EQ(plain.actionText, plain.cancelText);
    EXPECT_TRUE(critical.destructive);
    EXPECT_NE(critical.actionText, critical.cancelText);
}

} // namespace
} // namespace paneprobe
