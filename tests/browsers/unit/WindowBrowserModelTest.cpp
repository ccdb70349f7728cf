// The All Windows browser model over made-up window lists.
#include "app/browsers/WindowBrowserModel.h"
#include "app/detail/WindowDetailModel.h"
#include "app/services/DiagnosticExportService.h"
#include "platform/process/UserAccount.h"

#include "tests/support/gui/BrowserSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace paneprobe {
namespace {

using test::desktopElement;
using test::FakeWindowList;
using test::offScreen;
using test::window;

// Row ids in row order, for comparing a row list with a plain vector.
std::vector<std::uint32_t> ids(const std::vector<WindowRow>& rows) {
    std::vector<std::uint32_t> out;
    for (const WindowRow& row : rows)
        out.push_back(row.id());
    return out;
}

// Counts active QTimer children, so a second timer left running would show up as 2.
int runningTimers(const WindowBrowserModel& model) {
    int running = 0;
    for (QTimer* timer : model.findChildren<QTimer*>()) {
        if (timer->isActive())
            ++running;
    }
    return running;
}

class WindowBrowserModelTest : public ::testing::Test {
  protected:
    // The model reads through the fake list's sources but does not read at construction: tests
    // start with zero reads.
    WindowBrowserModelTest() : model(list.sources()) {}

    FakeWindowList list;
    WindowBrowserModel model;
};

TEST_F(WindowBrowserModelTest, StartsEmptyAndAnEmptyListStaysEmpty) {
    EXPECT_EQ(list.reads, 0);
    EXPECT_FALSE(model.lastRefresh());
    // Selecting id 5 before any refresh shows that the refresh prunes ids that no listed window
    // has, even when the list is empty.
    model.setSelection({5});
    model.refresh();
    EXPECT_TRUE(model.rows().empty());
    EXPECT_TRUE(model.shown().empty());
    EXPECT_EQ(model.totalReported(), 0);
    EXPECT_TRUE(model.selection().empty());
    EXPECT_TRUE(model.detailCache().empty());
    EXPECT_TRUE(model.lastRefresh());
}

TEST_F(WindowBrowserModelTest, RefreshBuildsRowsInListOrderAndKeepsTheOnScreenSnapshot) {
    // Window 1 is off screen, yet all rows keep list order 3, 1, 2. The snapshot holds only the
    // two on-screen windows.
    list.windows = {window(3, 10, "Alpha", "One"), offScreen(window(1, 10, "Alpha", "Two")),
                    window(2, 20, "Beta")};
    model.refresh();
    EXPECT_EQ(ids(model.rows()), (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_EQ(model.totalReported(), 3);
    ASSERT_EQ(model.snapshot().size(), 2u);
    EXPECT_EQ(model.snapshot()[1].id, 2u);
    EXPECT_EQ(model.displays(), list.displays);
    EXPECT_EQ(model.rows()[2].appName, "Beta");
    // The default filter shows on-screen windows.
    EXPECT_EQ(ids(model.shown()), (std::vector<std::uint32_t>{3, 2}));
}

TEST_F(WindowBrowserModelTest, FilterQueryAndDesktopSwitchEachReFilterInRowOrder) {
    // Window 7 is owned by pid 501, so the query "501" matches window 501 by id and window 7 by
    // owner. Window 9 is a desktop element, shown only when the desktop switch is on.
    list.windows = {window(501, 10, "Alpha", "Notes"), offScreen(window(7, 501, "Beta", "Hidden")),
                    window(8, 30, "Gamma", "Café menu"), desktopElement(9, 40)};
    model.refresh();
    QSignalSpy shown(&model, &WindowBrowserModel::shownChanged);
    const struct {
        WindowListFilter filter;
        const char* query;
        bool desktop;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {WindowListFilter::onScreen, "", false, {501, 8}},
        {WindowListFilter::onScreen, "", true, {501, 8, 9}},
        {WindowListFilter::all, "", false, {501, 7, 8}},
        {WindowListFilter::notOnScreen, "", false, {7}},
        // A number matches a window id or a pid; with a sign too.
        {WindowListFilter::all, "501", false, {501, 7}},
        {WindowListFilter::all, "+501", false, {501, 7}},
        {WindowListFilter::all, "  cafe ", false, {8}},
        {WindowListFilter::all, "GAMMA", true, {8}},
    };
    // Cases apply on top of one another, and each sets all three properties, so earlier cases
    // cannot leak into later ones.
    for (const auto& c : cases) {
        model.setFilter(c.filter);
        model.setQuery(c.query);
        model.setIncludeDesktop(c.desktop);
        EXPECT_EQ(ids(model.shown()), c.expected) << c.query;
    }
    // Each of the three setters emits shownChanged once per case, even when its value is
    // unchanged, so eight cases give 24.
    EXPECT_EQ(shown.count(), 3 * static_cast<int>(std::size(cases)));
}

TEST_F(WindowBrowserModelTest, OnlyARefreshPrunesTheSelection) {
    list.windows = {window(1, 10, "Alpha"), window(2, 10, "Alpha"), offScreen(window(3, 20, "Beta"))};
    model.refresh();
    model.setSelection({1, 2, 3});
    // Hidden by the query: still selected, still copied.
    model.setQuery("Beta");
    EXPECT_EQ(model.selection(), (std::set<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(model.selectedRows()), (std::vector<std::uint32_t>{1, 2, 3}));

    list.windows.erase(list.windows.begin() + 1);
    // Removing window 2 and refreshing prunes it from the selection and emits one
    // selectionChanged.
    QSignalSpy selection(&model, &WindowBrowserModel::selectionChanged);
    model.refresh();
    EXPECT_EQ(model.selection(), (std::set<std::uint32_t>{1, 3}));
    EXPECT_EQ(selection.count(), 1);
    // Selected rows keep the order of all rows, not of the selection.
    list.windows = {list.windows[1], list.windows[0]};
    model.refresh();
    EXPECT_EQ(ids(model.selectedRows()), (std::vector<std::uint32_t>{3, 1}));
}

// A window id that another process took names another window: its
// selection and its detail go, as if the window had closed.
TEST_F(WindowBrowserModelTest, ANewOwnerOfAWindowIdDropsItsSelectionAndDetail) {
    // Owner records with the same name and path that differ only in start time, which is what
    // tells one process from another under a pid.
    const auto owner = [](std::optional<std::uint64_t> start) {
        return WindowRowBuilder::OwnerInfo{"Alpha", std::nullopt, std::string("/usr/bin/alpha"), {}, start};
    };
    list.windows = {window(1, 10, "Alpha", "One"), window(2, 20, "Alpha", "Two")};
    list.owners[10] = owner(100);
    list.owners[20] = owner(150);
    model.refresh();
    model.setSelection({1, 2});
    WindowDetailModel* first = model.detail(model.rows()[0]);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Both cases give window 1 a different owner. After each, windows 1 and 2 are reselected and
    // the new detail model is remembered, so the next case starts from a known state.
    const Case cases[] = {
        {"the pid passed on to a new process", [&] { list.owners[10] = owner(200); }},
        {"another pid",
         [&] {
             list.windows[0].ownerPID = 11;
             list.owners[11] = owner(300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        model.refresh();
        EXPECT_EQ(model.selection(), (std::set<std::uint32_t>{2}));
        EXPECT_FALSE(model.detailCache().contains(1));
        EXPECT_NE(model.detail(model.rows()[0]), first);
        first = model.detail(model.rows()[0]);
        model.setSelection({1, 2});
    }
    // The same owner keeps both.
    model.refresh();
    EXPECT_EQ(model.selection(), (std::set<std::uint32_t>{1, 2}));
    EXPECT_EQ(model.detail(model.rows()[0]), first);
}

TEST_F(WindowBrowserModelTest, AutoRefreshRunsOneTimerWhileOn) {
    // The interval is in seconds: 0.02 becomes a 20 ms timer.
    model.setInterval(0.02);
    model.setAutoRefresh(true);
    // Turning auto refresh on twice must not start a second timer.
    model.setAutoRefresh(true);
    EXPECT_EQ(runningTimers(model), 1);
    ASSERT_TRUE(model.timer());
    EXPECT_EQ(model.timer()->interval(), 20);
    const int before = list.reads;
    // At least two reads within five seconds shows the timer firing repeatedly.
    EXPECT_TRUE(test::runUntil([&] { return list.reads >= before + 2; }, std::chrono::seconds(5)));

    model.setAutoRefresh(false);
    EXPECT_EQ(runningTimers(model), 0);
    EXPECT_EQ(model.timer(), nullptr);

    // The view's disappearance stops it while the switch stays on.
    model.setAutoRefresh(true);
    // invalidateTimer stops the timer but leaves the switch on. The 80 ms wait covers four
    // intervals without a single read.
    model.invalidateTimer();
    EXPECT_TRUE(model.autoRefresh());
    EXPECT_EQ(runningTimers(model), 0);
    const int stopped = list.reads;
    test::runFor(std::chrono::milliseconds(80));
    EXPECT_EQ(list.reads, stopped);
}

TEST_F(WindowBrowserModelTest, DetailModelsAreKeptUntilTheirRecordChanges) {
    list.windows = {window(1, 10, "Alpha", "One"), window(2, 10, "Alpha", "Two")};
    model.refresh();
    // Row 1 is window 2. Its fresh detail model holds that window and both on-screen windows, with
    // no candidates and no load task.
    WindowDetailModel* first = model.detail(model.rows()[1]);
    EXPECT_EQ(first->window(), model.rows()[1].window);
    EXPECT_EQ(first->snapshot().size(), 2u);
    EXPECT_TRUE(first->candidates().empty());
    EXPECT_FALSE(first->hasLoadTask());

    model.refresh();
    EXPECT_EQ(model.detail(model.rows()[1]), first);

    // Only the stacking index changes: a new model replaces the old one.
    std::swap(list.windows[0], list.windows[1]);
    model.refresh();
    QPointer<WindowDetailModel> old = first;
    WindowDetailModel* replaced = model.detail(model.rows()[0]);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced->window().stackIndex, 0);
    // Only the replacement is cached; the old model is no longer held.
    EXPECT_EQ(model.detailCache().size(), 1u);
    // Lets the event loop turn and deferred deletions run before checking that the old model was
    // destroyed.
    test::runFor(std::chrono::milliseconds(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // A window no longer reported takes its model with it.
    list.windows.erase(list.windows.begin());
    model.refresh();
    EXPECT_TRUE(model.detailCache().empty());
}

// Builds a row around a window, with an app name and an optional bundle identifier.
WindowRow row(WindowInfo window, std::string app = "Sample",
              std::optional<std::string> bundle = std::nullopt) {
    WindowRow r;
    r.window = std::move(window);
    r.appName = std::move(app);
    r.bundleIdentifier = std::move(bundle);
    return r;
}

// The thirteen columns in the order fields() returns them.
constexpr const char* kHeader =
    "Application\tWindow title\tPID\tWindow ID\tLayer\tX\tY\tWidth\tHeight\tOpacity\t"
    "On screen\tCategory\tBundle identifier";
constexpr const char* kCsvHeader =
    "\"Application\",\"Window title\",\"PID\",\"Window ID\",\"Layer\",\"X\",\"Y\","
    "\"Width\",\"Height\",\"Opacity\",\"On screen\",\"Category\",\"Bundle identifier\"";

TEST(WindowRowTextTest, NoRowsGiveTheHeaderAlone) {
    // With no rows, tab-separated text is the header with no trailing newline, while CSV ends the
    // header with a newline whether or not titles are redacted.
    EXPECT_EQ(WindowBrowserModel::tsv({}), kHeader);
    EXPECT_EQ(WindowBrowserModel::csv({}, false), std::string(kCsvHeader) + "\n");
    EXPECT_EQ(WindowBrowserModel::csv({}, true), std::string(kCsvHeader) + "\n");
}

TEST(WindowRowTextTest, FieldsFormatNumbersAndNames) {
    WindowInfo w = test::makeWindow(42, 501, "Sample", Rect(12.5, 12, 640, 480.5), std::string("  Title  "));
    w.layer = -20;
    w.alpha = 1;
    WindowRow r = row(w, "Sample", "com.example.sample");
    r.category = WindowCategory::floatingPanel;
    // The title is trimmed, a whole coordinate loses its decimals, 12.5 keeps one, opacity gets
    // two decimals, and the on-screen flag is written as "yes".
    EXPECT_EQ(WindowBrowserModel::fields(r),
              (std::vector<std::string>{"Sample", "Title", "501", "42", "-20", "12.5", "12", "640", "480.5",
                                        "1.00", "yes", "Floating window", "com.example.sample"}));
    w.alpha = 0.047;
    w.isOnScreen = false;
    w.title.reset();
    r = row(w);
    const auto fields = WindowBrowserModel::fields(r);
    EXPECT_EQ(fields[1], "");
    // Opacity 0.047 is rounded to two decimals, giving "0.05".
    EXPECT_EQ(fields[9], "0.05");
    EXPECT_EQ(fields[10], "no");
    EXPECT_EQ(fields[12], "");
    // A client the server reports no process of has no pid, not pid 0.
    w.ownerPID = WindowInfo::noOwnerPID;
    EXPECT_EQ(WindowBrowserModel::fields(row(w))[2], "");
}

TEST(WindowRowTextTest, TabSeparatedTextPassesEverythingThrough) {
    const WindowRow r = row(test::makeWindow(1, 2, "A", Rect(0, 0, 10, 10), std::string("a\tb \"c\"")), "A");
    // Tabs and quotes in a title are written as they are, so this title's tab adds a column. Rows
    // are joined by newlines with none at the end, and a missing bundle leaves a trailing tab.
    EXPECT_EQ(WindowBrowserModel::tsv({r, r}),
              std::string(kHeader) + "\nA\ta\tb \"c\"\t2\t1\t0\t0\t0\t10\t10\t1.00\tyes\tApplication "
                                     "window\t\nA\ta\tb \"c\"\t2\t1\t0\t0\t0\t10\t10\t1.00\tyes\t"
                                     "Application window\t");
}

TEST(WindowRowTextTest, CsvQuotesEveryFieldAndRedactsOnlyNonEmptyTitles) {
    const WindowRow quoted =
        row(test::makeWindow(1, 2, "A", Rect(0, 0, 10, 10), std::string("Say \"hi\", now")), "A");
    const WindowRow untitled = row(test::makeWindow(3, 2, "A", Rect(0, 0, 10, 10)), "A");
    const std::string tail =
        "\"2\",\"1\",\"0\",\"0\",\"0\",\"10\",\"10\",\"1.00\",\"yes\",\"Application window\",\"\"";
    // Every field is quoted, and inner quotes are doubled.
    EXPECT_EQ(WindowBrowserModel::csv({quoted}, false),
              std::string(kCsvHeader) + "\n\"A\",\"Say \"\"hi\"\", now\"," + tail + "\n");
    // Redaction replaces only a non-empty title. The untitled row keeps an empty field, and each
    // CSV row ends with a newline.
    const std::string redacted = WindowBrowserModel::csv({quoted, untitled}, true);
    EXPECT_EQ(
        redacted,
        std::string(kCsvHeader) + "\n\"A\",\"[redacted title]\"," + tail + "\n\"A\",\"\"," +
            "\"2\",\"3\",\"0\",\"0\",\"0\",\"10\",\"10\",\"1.00\",\"yes\",\"Application window\",\"\"\n");
}

TEST(WindowRowTextTest, TextThatAFormulaCouldStartWithGetsAnApostrophe) {
    const struct {
        // Text starting with =, +, -, @, a tab or a carriage return gets a leading apostrophe.
        // Only the first character counts, and text already starting with an apostrophe is left
        // alone.
        std::string text;
        std::string written;
    } cases[] = {
        {"=HYPERLINK(\"http://example.com\",\"x\")", "'=HYPERLINK(\"http://example.com\",\"x\")"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "'\rcmd"},
        {"", ""},
        {"a=b", "a=b"},
        {" =b", " =b"},
        {"'=b", "'=b"},
        {"Editor", "Editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WindowBrowserModel::spreadsheetText(c.text), c.written);
    }
}

// Every text column is guarded in both copies; the numbers keep their signs.
TEST(WindowRowTextTest, CopiesGuardTheTextColumnsOnly) {
    // The app name, title and bundle each start with a guarded character, while the layer, x and y
    // are negative numbers that must keep their signs unchanged.
    WindowInfo w = test::makeWindow(7, 9, "=cmd", Rect(-40, -12.5, 10, 10), std::string("-title"));
    w.layer = -20;
    const WindowRow r = row(w, "@app", std::string("+bundle"));
    EXPECT_EQ(WindowBrowserModel::tsv({r}), std::string(kHeader) +
                                                "\n'@app\t'-title\t9\t7\t-20\t-40\t-12.5\t10\t10\t1.00\t"
                                                "yes\tApplication window\t'+bundle");
    EXPECT_EQ(WindowBrowserModel::csv({r}, false),
              std::string(kCsvHeader) +
                  "\n\"'@app\",\"'-title\",\"9\",\"7\",\"-20\",\"-40\",\"-12.5\","
                  "\"10\",\"10\",\"1.00\",\"yes\",\"Application window\",\"'+bundle\"\n");
    // With redaction, the app name is still guarded, and the title is replaced.
    EXPECT_NE(WindowBrowserModel::csv({r}, true).find("\"'@app\",\"[redacted title]\""), std::string::npos);
}

class WindowExportTest : public ::testing::Test {
  protected:
    // A path inside the temporary folder, which is removed along with the fixture.
    std::string path(const char* name) const {
        return folder.filePath(QString::fromLatin1(name)).toStdString();
    }
    // "<missing>" stands for a file that could not be opened, so any comparison with expected text
    // fails instead of the test crashing.
    static std::string read(const std::string& file) {
        QFile input(QString::fromStdString(file));
        return input.open(QIODevice::ReadOnly) ? input.readAll().toStdString() : std::string("<missing>");
    }

    QTemporaryDir folder;
    // Answers save panels with savePath, or cancels when it is empty, and records each panel's
    // suggested name and each error shown.
    test::AnsweringDialogs dialogs;
};

TEST_F(WindowExportTest, WritesTheCsvWithRedactionOverTheWholeText) {
    const std::string home = UserAccount::homeDirectory();
    ASSERT_FALSE(home.empty());
    // The app name starts with the user's home folder, so the redactor has a path to shorten.
    const WindowRow r =
        row(test::makeWindow(1, 2, "A", Rect(0, 0, 10, 10), std::string("Secret")), home + "/bin/tool");
    dialogs.savePath = path("rows.csv");
    WindowBrowserModel::exportRows({r}, true, nullptr);
    ASSERT_EQ(dialogs.csvPanels, (std::vector<QString>{"Paneprobe Windows.csv"}));
    // A redacted export runs the user redactor over the whole CSV, not only the title column. Here
    // it turns the home prefix into "~" and hides the title.
    const std::string expected =
        DiagnosticExportService::userRedactor().redact(WindowBrowserModel::csv({r}, true));
    EXPECT_EQ(read(*dialogs.savePath), expected);
    EXPECT_NE(expected.find("\"~/bin/tool\""), std::string::npos) << expected;
    EXPECT_EQ(expected.find("Secret"), std::string::npos);

    // Without redaction, the file is exactly the plain CSV.
    WindowBrowserModel::exportRows({r}, false, nullptr);
    EXPECT_EQ(read(*dialogs.savePath), WindowBrowserModel::csv({r}, false));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowExportTest, TheWrittenFileHoldsNoFormula) {
    const WindowRow r = row(test::makeWindow(1, 2, "A", Rect(-5, 0, 10, 10),
                                             std::string("=HYPERLINK(\"http://example.com\",\"x\")")),
                            "=1+1");
    dialogs.savePath = path("rows.csv");
    // Both exports must guard the app name "=1+1" and leave no field starting with "=", while the
    // number -5 stays unguarded.
    for (bool redact : {false, true}) {
        SCOPED_TRACE(redact);
        WindowBrowserModel::exportRows({r}, redact, nullptr);
        const std::string written = read(*dialogs.savePath);
        EXPECT_NE(written.find("\n\"'=1+1\","), std::string::npos) << written;
        EXPECT_EQ(written.find(",\"="), std::string::npos) << written;
        EXPECT_NE(written.find(",\"-5\","), std::string::npos) << written;
        // Only the unredacted copy still holds the title, guarded; redaction replaces it.
        if (!redact) {
            EXPECT_NE(written.find(",\"'=HYPERLINK("), std::string::npos) << written;
        }
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowExportTest, ACancelWritesNothingAndAFailedWriteShowsTheAlert) {
    const WindowRow r = row(test::makeWindow(1, 2, "A", Rect(0, 0, 10, 10)));
    // An empty answer cancels: the panel is shown once, nothing is written, and no alert appears.
    dialogs.savePath.reset();
    WindowBrowserModel::exportRows({r}, false, nullptr);
    EXPECT_EQ(dialogs.csvPanels.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());

    // A subfolder that does not exist makes the write fail. One alert names the file, and no file
    // is left behind.
    dialogs.savePath = path("missing/folder/rows.csv");
    WindowBrowserModel::exportRows({r}, false, nullptr);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors.front().message.find("rows.csv"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*dialogs.savePath)));
}

} // namespace
} // namespace paneprobe
