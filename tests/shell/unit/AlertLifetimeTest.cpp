// The prompts open and return at once; the window they belong to, or what
// their answer acts on, may go while they are open.
#include "app/detail/DetailDialogs.h"
#include "app/shell/Confirmation.h"

#include "tests/support/gui/DrainEvents.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace paneprobe {
namespace {

// Opens a prompt from `window` whose answer acts on `context`; counts answers.
using Prompt = std::function<void(QWidget* window, const QObject* context, int& answers)>;

// Each case is a name and a prompt opener. The detail confirmation is built once and captured by
// value, so every call opens the same prompt. Every answer callback captures `answers` by
// reference, so the counter must outlive the prompt.
std::vector<std::pair<const char*, Prompt>> prompts() {
    DetailConfirmation quit;
    quit.messageText = QStringLiteral("Quit Sample?");
    quit.actionTitle = QStringLiteral("Quit");
    return {
        {"detail confirmation",
         [quit](QWidget* window, const QObject* context, int& answers) {
             DetailDialogs().confirm(quit, window, context, [&answers](bool) { ++answers; });
         }},
        {"CSV save panel",
         [](QWidget* window, const QObject* context, int& answers) {
             DetailDialogs().chooseCSVFile(QStringLiteral("Paneprobe Windows.csv"), window, context,
                                           [&answers](auto) { ++answers; });
         }},
        {"settings confirmation",
         [](QWidget* window, const QObject* context, int& answers) {
             askForConfirmation(
                 window, {QStringLiteral("Reset all settings?"), QString(), QStringLiteral("Reset"), true},
                 context, [&answers](bool) { ++answers; });
         }},
    };
}

// Finds the prompt as the application's active modal widget; qobject_cast yields null when there
// is none or it is not a QDialog.
QDialog* openPrompt() {
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// Checks that the prompt call returns while its dialog is still showing, and that destroying the
// owning window removes the dialog without delivering an answer.
TEST(AlertLifetimeTest, APromptOpensWithoutALoopAndGoesWithItsWindow) {
    for (const auto& [name, prompt] : prompts()) {
        SCOPED_TRACE(name);
        auto window = std::make_unique<QWidget>();
        window->show();
        int answers = 0;
        // The window serves as both the parent and the context the answer acts on.
        prompt(window.get(), window.get(), answers);
        // Back at once, the prompt still open.
        const QPointer<QDialog> dialog = openPrompt();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        window.reset();
        test::drainEvents();
        // A QPointer turns null once the dialog it tracks is deleted, so this checks that the
        // dialog went with its window.
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(answers, 0);
    }
}

TEST(AlertLifetimeTest, AnAnswerIsDroppedWhenWhatItActsOnHasGone) {
    // Each prompt runs twice. When the context is kept, rejecting it counts one answer. When the
    // context is destroyed before the reject, the answer is dropped and the count stays 0.
    for (bool contextGoes : {false, true}) {
        for (const auto& [name, prompt] : prompts()) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(contextGoes ? "context gone" : "context kept");
            QWidget window;
            window.show();
            auto context = std::make_unique<QObject>();
            int answers = 0;
            prompt(&window, context.get(), answers);
            const QPointer<QDialog> dialog = openPrompt();
            ASSERT_TRUE(dialog);
            if (contextGoes)
                context.reset();
            // Rejecting is an answer too; the callbacks ignore its value and only count that it
            // came.
            dialog->reject();
            test::drainEvents();
            EXPECT_EQ(answers, contextGoes ? 0 : 1);
            EXPECT_TRUE(dialog.isNull()) << "a closed prompt goes";
        }
    }
}

} // namespace
} // namespace paneprobe
