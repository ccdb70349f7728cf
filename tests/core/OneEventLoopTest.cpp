// The program runs one event loop, the application's own: nothing in app/
// runs a dialog, an alert, a menu, a drag or an event loop with exec() or a
// static convenience call that does so underneath.

#include "SourceScan.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The calls in a source text that run an event loop of their own, as
// written: any exec() but the application's, and the static dialogs.
std::vector<std::string> nestedLoopCalls(std::string_view source) {
    static const std::regex call(
        R"(((?:\b[A-Za-z_]\w*\s*::\s*)?)\bexec\s*\()"
        R"(|\bQ(?:File|Input|Color|Font)Dialog\s*::\s*get\w*\s*\()"
        R"(|\bQMessageBox\s*::\s*(?:information|question|warning|critical|about|aboutQt)\s*\()");
    static const std::regex application(R"(^Q(?:Core|Gui)?Application\s*::\s*$)");
    std::vector<std::string> found;
    const std::string code = paneprobe::test::codeOnly(source);
    for (auto match = std::sregex_iterator(code.begin(), code.end(), call); match != std::sregex_iterator();
         ++match) {
        const std::string qualifier = (*match)[1].str();
        if ((*match)[1].matched && std::regex_match(qualifier, application))
            continue;
        found.push_back(match->str());
    }
    return found;
}

TEST(OneEventLoop, FindsEveryCallThatRunsAnotherLoop) {
    using Found = std::vector<std::string>;
    const std::pair<const char*, Found> cases[] = {
        {"dialog->exec();", {"exec("}},
        {"alert.exec();", {"exec("}},
        {"const int result = exec ();", {"exec ("}},
        {"menu->exec(QCursor::pos());", {"exec("}},
        {"QDialog::exec();", {"QDialog::exec("}},
        {"loop.exec(QEventLoop::ExcludeUserInputEvents);", {"exec("}},
        {"drag->exec(Qt::CopyAction);", {"exec("}},
        {"QFileDialog::getSaveFileName(this);", {"QFileDialog::getSaveFileName("}},
        {"QMessageBox::warning(this, t, m);", {"QMessageBox::warning("}},
        {"QInputDialog::getText(this, t, l);", {"QInputDialog::getText("}},
        // The application's loop, and what only looks like a call.
        {"return QApplication::exec();", {}},
        {"QCoreApplication::exec();", {}},
        {"app.executablePath();", {}},
        {"execute();", {}},
        {"// menu->exec(); delete menu;", {}},
        {"/* dialog->exec(); */", {}},
        {"auto s = \"alert.exec()\";", {}},
        {"auto s = R\"(loop.exec())\";", {}},
        {"QMessageBox::Warning;", {}},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(nestedLoopCalls(source), expected) << source;

    EXPECT_EQ(nestedLoopCalls("int n = 1'000;\nmenu->exec();\n/* a\nb */ box.exec();\n"),
              (Found{"exec(", "exec("}));
}

TEST(OneEventLoop, AppRunsNoLoopButTheApplications) {
    const std::size_t read =
        paneprobe::test::forEachSource({"app"}, [](const std::string& path, const std::string& text) {
            for (const std::string& call : nestedLoopCalls(text))
                ADD_FAILURE() << path << " calls " << call;
        });
    // The source tree was found.
    EXPECT_GT(read, 0u);
}

} // namespace
