// Saving a window's report: the proposed name, redaction, the written file
// and the alert of a failed write, with the dialogs answered by the test.
#include "app/services/DiagnosticExportService.h"
#include "app/services/DetailBuilder.h"
#include "platform/process/UserAccount.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe {
namespace {

using namespace DiagnosticExportService;

// Records what the export asked and answers the save panel with a path.
class ScriptedDialogs : public Dialogs {
  public:
    // Stands in for the save panel and the error alert. The scripted answer is handed to the
    // completion at once, inside runSavePanel, and a nullopt answer acts as a cancelled panel.
    // Each request, parent widget and error is recorded for the assertions.
    explicit ScriptedDialogs(std::optional<std::string> answer) : answer_(std::move(answer)) {}

    void runSavePanel(const SavePanelRequest& request, QWidget* window,
                      std::function<void(std::optional<std::string>)> completion) override {
        requests.push_back(request);
        windows.push_back(window);
        completion(answer_);
    }
    // Records the error instead of showing an alert, so a test can check its texts.
    void showError(const WriteError& error) override { errors.push_back(error); }

    std::vector<SavePanelRequest> requests;
    std::vector<QWidget*> windows;
    std::vector<WriteError> errors;

  private:
    std::optional<std::string> answer_;
};

// Returns an empty string when the file cannot be opened, so a missing file and an empty one read
// the same.
std::string readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// A whole-word occurrence, the way the redactor finds user names.
bool containsWord(const std::string& text, const std::string& word) {
    // Escapes the word's regex metacharacters by prefixing each with a backslash. It then requires
    // a non-alphanumeric character or the edge of the text on both sides. For example, "sam" is
    // found in "sam (1000)" but not in "sample".
    const std::regex pattern("(^|[^A-Za-z0-9])" +
                             std::regex_replace(word, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                             "([^A-Za-z0-9]|$)");
    return std::regex_search(text, pattern);
}

// A report that holds a title, the home path and the user's names.
DiagnosticReport personalReport() {
    // The executable lies under the home directory and the user name is the real account's, so
    // redaction has a title, a home path and a user name to remove. An empty display list leaves
    // out the frame and coverage rows.
    WindowInfo window;
    window.id = 77;
    window.ownerPID = 4321;
    window.ownerName = "Notes";
    window.title = "Salary Review 2026";
    window.bounds = Rect(10, 20, 300, 200);
    window.isOnScreen = true;
    ProcessDetails process;
    process.pid = 4321;
    process.name = "Notes";
    process.executablePath = UserAccount::homeDirectory() + "/bin/notes";
    process.uid = ::getuid();
    process.userName = UserAccount::userName();
    const auto properties = DetailBuilder::properties(window, process, {}, true);
    return DetailBuilder::report(window, process, properties, {}, {});
}

// The timestamp is in UTC with hyphens instead of colons, and the extension follows the format.
TEST(DiagnosticExportServiceTest, ProposedNames) {
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(
        QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()).toMSecsSinceEpoch()));
    EXPECT_EQ(proposedFileName(ReportFormat::markdown, time), "Paneprobe Report 2026-01-02T03-04-05Z.md");
    EXPECT_EQ(proposedFileName(ReportFormat::text, time), "Paneprobe Report 2026-01-02T03-04-05Z.txt");
    EXPECT_EQ(proposedFileName(ReportFormat::json, time), "Paneprobe Report 2026-01-02T03-04-05Z.json");

    // A nullopt answer cancels the panel. The request is still recorded, with a name built from
    // the current time, so it is checked by pattern. The null parent window is passed through
    // unchanged.
    ScriptedDialogs cancel(std::nullopt);
    exportReport(personalReport(), ReportFormat::markdown, false, nullptr, cancel);
    ASSERT_EQ(cancel.requests.size(), 1u);
    EXPECT_EQ(cancel.requests[0].format, ReportFormat::markdown);
    EXPECT_TRUE(std::regex_match(cancel.requests[0].proposedName,
                                 std::regex(R"(Paneprobe Report \d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.md)")))
        << cancel.requests[0].proposedName;
    EXPECT_EQ(cancel.windows[0], nullptr);
    EXPECT_TRUE(cancel.errors.empty()) << "a cancel is silent";
}

// The full name is the first comma-separated GECOS field. An empty first field gives no name, even
// when later fields are filled.
TEST(DiagnosticExportServiceTest, FullNameIsTheFirstGecosField) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Sam Roe,Room 4,555-0100,,", "Sam Roe"},
        {"Sam Roe", "Sam Roe"},
        {",Room 4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [gecos, name] : cases) {
        EXPECT_EQ(UserAccount::fullName(gecos), name) << gecos;
    }
}

// Each format is written to its own file, named after its extension. Without redaction the file
// must match the renderer's output byte for byte.
TEST(DiagnosticExportServiceTest, WritesTheRenderingUnredacted) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const DiagnosticReport report = personalReport();
    for (const ReportFormat format : allReportFormats) {
        SCOPED_TRACE(std::string(rawValue(format)));
        const QString path = folder.filePath(QString::fromLatin1(fileExtension(format)));
        ScriptedDialogs dialogs(path.toStdString());
        exportReport(report, format, false, nullptr, dialogs);
        EXPECT_TRUE(dialogs.errors.empty());
        EXPECT_EQ(readFile(path), ReportRenderer::render(report, format));
    }
}

TEST(DiagnosticExportServiceTest, RedactedFileHoldsNoPersonalData) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const DiagnosticReport report = personalReport();
    const std::string home = UserAccount::homeDirectory();
    const std::string user = UserAccount::userName();
    // The report carries what is to be removed.
    const std::string plain = ReportRenderer::text(report);
    ASSERT_NE(plain.find("Salary Review 2026"), std::string::npos);
    ASSERT_NE(plain.find(home + "/bin/notes"), std::string::npos);
    ASSERT_TRUE(containsWord(plain, user));

    // Each format must remove the title and home path and leave "~/bin/notes" in place of the
    // executable path. The text format adds a notice, and the JSON format sets its redacted flag.
    for (const ReportFormat format : allReportFormats) {
        SCOPED_TRACE(std::string(rawValue(format)));
        const QString path =
            folder.filePath(QStringLiteral("redacted.") + QString::fromLatin1(fileExtension(format)));
        ScriptedDialogs dialogs(path.toStdString());
        exportReport(report, format, true, nullptr, dialogs);
        const std::string text = readFile(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("Salary Review"), std::string::npos);
        EXPECT_NE(text.find("[redacted title]"), std::string::npos);
        // A home of "/" and user or full names shorter than two characters would match almost any
        // text, so those checks are skipped.
        if (home.size() > 1) {
            EXPECT_EQ(text.find(home), std::string::npos);
        }
        EXPECT_NE(text.find("~/bin/notes"), std::string::npos);
        if (user.size() >= 2) {
            EXPECT_FALSE(containsWord(text, user));
        }
        if (const auto fullName = UserAccount::fullUserName(); fullName && fullName->size() >= 2) {
            EXPECT_EQ(text.find(*fullName), std::string::npos);
        }
        if (format == ReportFormat::text) {
            EXPECT_NE(text.find("Personal information redacted."), std::string::npos);
        }
        if (format == ReportFormat::json) {
            EXPECT_NE(text.find("\"redacted\": true"), std::string::npos);
        }
    }
}

// A write into a folder that does not exist must raise one alert, naming the file and its parent
// folder. It must also leave the temporary folder completely empty.
TEST(DiagnosticExportServiceTest, FailedWriteShowsTheAlertAndLeavesNoFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // A folder that does not exist fails for every user, root included.
    const QString missing = folder.filePath(QStringLiteral("missing/report.txt"));
    ScriptedDialogs dialogs(missing.toStdString());
    exportReport(personalReport(), ReportFormat::text, false, nullptr, dialogs);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].message,
              "The file \u201Creport.txt\u201D couldn\u2019t be saved in the folder \u201Cmissing\u201D.");
    EXPECT_FALSE(dialogs.errors[0].informativeText.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Root can write into read-only folders, so under root the permission alert cannot be triggered.
TEST(DiagnosticExportServiceTest, ReadOnlyFolderShowsThePermissionAlert) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString locked = folder.filePath(QStringLiteral("Locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Mode 0555 allows listing but not creating files. The mode is set back to 0755 at the end so
    // the temporary directory can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    ScriptedDialogs dialogs((locked + QStringLiteral("/report.json")).toStdString());
    // Redaction is switched on here, yet the failed write still raises the permission alert. It
    // must leave neither a partial file nor a temporary file in the locked folder.
    exportReport(personalReport(), ReportFormat::json, true, nullptr, dialogs);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].message, "You don\u2019t have permission to save the file "
                                         "\u201Creport.json\u201D in the folder \u201CLocked\u201D.");
    EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "no partial or temporary file";
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

} // namespace
} // namespace paneprobe
