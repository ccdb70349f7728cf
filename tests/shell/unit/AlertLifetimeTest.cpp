// The modal prompts whose window goes while they are open: a refresh or a
// section switch may delete it from inside their event loop.
#include "app/detail/DetailDialogs.h"
#include "app/shell/Confirmation.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace paneprobe {
namespace {

TEST(AlertLifetimeTest, APromptWhoseWindowGoesWhileOpenAnswersNo) {
    DetailConfirmation quit;
    quit.messageText = QStringLiteral("Quit Sample?");
    quit.actionTitle = QStringLiteral("Quit");
    const std::vector<std::pair<const char*, std::function<bool(QWidget*)>>> prompts = {
        {"detail confirmation", [&](QWidget* window) { return DetailDialogs().confirm(quit, window); }},
        {"CSV save panel",
         [](QWidget* window) {
             return DetailDialogs()
                 .chooseCSVFile(QStringLiteral("Paneprobe Windows.csv"), window)
                 .has_value();
         }},
        {"settings confirmation",
         [](QWidget* window) {
             return askForConfirmation(
                 window, {QStringLiteral("Reset all settings?"), QString(), QStringLiteral("Reset"), true});
         }},
    };
    for (const auto& [name, prompt] : prompts) {
        SCOPED_TRACE(name);
        const QPointer<QWidget> window = new QWidget;
        window->show();
        // Runs inside the prompt's own event loop.
        QTimer::singleShot(0, [window] { delete window.data(); });
        EXPECT_FALSE(prompt(window));
        EXPECT_TRUE(window.isNull());
    }
}

} // namespace
} // namespace paneprobe
