/*
 * Helpers for tests that scan the program's own sources. codeOnly runs a small state machine over
 * a copy of the text, blanking comment and literal contents with spaces, and forEachSource walks
 * folders below the source root and hands each .cpp and .h file's path and text to a callback.
 */
#include "SourceScan.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace paneprobe::test {

namespace fs = std::filesystem;

std::string codeOnly(std::string_view source) {
    std::string code(source);
    // state tells what the current character belongs to; rawEnd holds the closing sequence of the
    // raw string being skipped.
    enum class In { code, lineComment, blockComment, string, character, raw } state = In::code;
    std::string rawEnd;
    // Characters are replaced with spaces in place, never removed, so offsets and line breaks in
    // the result match the source.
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
                // Reached only for R" not preceded by a letter or digit, so an identifier ending
                // in R followed by a string literal is not taken for a raw string; open is the
                // parenthesis that ends the delimiter.
                const std::size_t open = code.find('(', i + 2);
                // Without an opening parenthesis the raw string has no body to find, so the text
                // is returned as blanked so far.
                if (open == std::string::npos)
                    return code;
                // For R"x(abc)x" the delimiter is x and rawEnd becomes )x"; with an empty
                // delimiter it is just )".
                rawEnd = ")" + code.substr(i + 2, open - i - 2) + "\"";
                state = In::raw;
                // Jumps onto the parenthesis; continue then lets the loop's increment step to the
                // first character of the body.
                i = open;
                continue;
            } else if (c == '"') {
                // The opening quote itself stays; only the characters after it are blanked, up to
                // and excluding the closing quote.
                state = In::string;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])))) {
                // A quote after a digit is a digit separator.
                state = In::character;
            }
            continue;
        case In::lineComment:
            // The line break ends the comment and is itself kept.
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
            // A backslash and the character it escapes are blanked together, so an escaped quote
            // does not end the literal; a backslash before a line break leaves the break in place.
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
            // Only the exact closing sequence ends the body, so a ) followed by a quote inside a
            // raw string with a delimiter does not end it.
            if (code.compare(i, rawEnd.size(), rawEnd) == 0) {
                // Steps onto the last character of rawEnd so that the loop's increment resumes
                // right after it.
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

std::size_t
forEachSource(const std::vector<std::string>& folders,
              const std::function<void(const std::string& path, const std::string& text)>& visit) {
    // PANEPROBE_SOURCE_DIR is the root that folders are looked up under and that the reported
    // paths are made relative to.
    const fs::path root = PANEPROBE_SOURCE_DIR;
    std::size_t read = 0;
    for (const std::string& folder : folders) {
        // A folder that does not exist makes the iterator's constructor throw
        // std::filesystem::filesystem_error; the order of entries is unspecified.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            // Only regular files with a .cpp or .h extension are read; directories and other files
            // are skipped without being counted.
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            ++read;
            // generic_string gives forward slashes whatever the platform separator, so callers can
            // match paths in one form.
            visit(fs::relative(path, root).generic_string(), text.str());
        }
    }
    // The count lets callers notice a scan that read no file at all.
    return read;
}

} // namespace paneprobe::test
