// The program runs one event loop, the application's own: nothing in app/
// runs a dialog, an alert, a menu, a drag or an event loop with exec() or a
// static convenience call that does so underneath.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source with its comments, string and character literals blanked (line
// breaks kept), so that only code is looked at.
std::string codeOnly(std::string_view source) {
    std::string code(source);
    enum class In { code, lineComment, blockComment, string, character, raw } state = In::code;
    std::string rawEnd;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        switch (state) {
        case In::code:
            if (c == '/' && next == '/') {
                state = In::lineComment;
            } else if (c == '/' && next == '*') {
                state = In::blockComment;
                code[i++] = ' ';
            } else if (c == 'R' && next == '"' &&
                       (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
                const std::size_t open = code.find('(', i + 2);
                if (open == std::string::npos)
                    return code;
                rawEnd = ")" + code.substr(i + 2, open - i - 2) + "\"";
                state = In::raw;
                i = open;
                continue;
            } else if (c == '"') {
                state = In::string;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])))) {
                // A quote after a digit is a digit separator.
                state = In::character;
            }
            continue;
        case In::lineComment:
            if (c == '\n')
                state = In::code;
            else
                code[i] = ' ';
            continue;
        case In::blockComment:
            if (c == '*' && next == '/') {
                code[i] = code[i + 1] = ' ';
                ++i;
                state = In::code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            continue;
        case In::string:
        case In::character:
            if (c == '\\') {
                code[i] = ' ';
                if (i + 1 < code.size() && code[i + 1] != '\n')
                    code[++i] = ' ';
            } else if ((state == In::string && c == '"') || (state == In::character && c == '\'')) {
                state = In::code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            continue;
        case In::raw:
            if (code.compare(i, rawEnd.size(), rawEnd) == 0) {
                i += rawEnd.size() - 1;
                state = In::code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            continue;
        }
    }
    return code;
}

// The calls in a source text that run an event loop of their own, as
// written: any exec() but the application's, and the static dialogs.
std::vector<std::string> nestedLoopCalls(std::string_view source) {
    static const std::regex call(
        R"(((?:\b[A-Za-z_]\w*\s*::\s*)?)\bexec\s*\()"
        R"(|\bQ(?:File|Input|Color|Font)Dialog\s*::\s*get\w*\s*\()"
        R"(|\bQMessageBox\s*::\s*(?:information|question|warning|critical|about|aboutQt)\s*\()");
    static const std::regex application(R"(^Q(?:Core|Gui)?Application\s*::\s*$)");
    std::vector<std::string> found;
    const std::string code = codeOnly(source);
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
    const fs::path root = PANEPROBE_SOURCE_DIR;
    bool scanned = false;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app")) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        scanned = true;
        for (const std::string& call : nestedLoopCalls(text.str()))
            ADD_FAILURE() << fs::relative(path, root).generic_string() << " calls " << call;
    }
    // The source tree was found.
    EXPECT_TRUE(scanned);
}

} // namespace
