// The processes browser model over made-up applications and window lists.
#include "app/browsers/ProcessBrowserModel.h"
#include "app/detail/WindowDetailModel.h"

#include "tests/support/gui/BrowserSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace paneprobe {
namespace {

using Application = ProcessBrowserModel::Application;
using test::FakeWindowList;
using test::window;

// The pid handed to the model as its own (ownPID). Its rows are left out, as the first test shows
// with the application named Paneprobe.
constexpr std::int32_t kOwn = 4242;

// Stands in for every source the model reads. Each field answers one callback from sources(), and
// the lambdas capture this, so the fake must outlive any model built on it. A field changed
// between refreshes is what the next refresh sees.
struct FakeProcesses {
    FakeWindowList list;
    std::vector<Application> applications;
    std::map<std::int32_t, std::string> names;
    std::set<std::int32_t> running;
    std::map<std::int32_t, std::uint64_t> starts;
    std::vector<std::int32_t> clients;
    std::map<std::int32_t, std::string> paths;

    ProcessBrowserModel::Sources sources() {
        ProcessBrowserModel::Sources sources;
        sources.windows = list.sources();
        // Returns a copy on each call, so the applications set before refresh are the ones the
        // model reads.
        sources.applications = [this] { return applications; };
        // A pid missing from names gives nullopt. The expected rows show such a pid named "PID n",
        // as for 14 and 31.
        sources.processName = [this](std::int32_t pid) -> std::optional<std::string> {
            const auto found = names.find(pid);
            return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        sources.isRunning = [this](std::int32_t pid) { return running.contains(pid); };
        // The pid set passed in is ignored, and the list comes back as given, duplicates and
        // ownPID included. The second test expects the model to drop those itself.
        sources.displayClients = [this](const std::unordered_set<std::int32_t>&) { return clients; };
        sources.executablePath = [this](std::int32_t pid) -> std::optional<std::string> {
            const auto found = paths.find(pid);
            return found == paths.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        sources.startMicros = [this](std::int32_t pid) -> std::optional<std::uint64_t> {
            const auto found = starts.find(pid);
            return found == starts.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
        };
        sources.ownPID = kOwn;
        return sources;
    }
};

// Fills in only a pid, an optional name and an activation policy. Per the expected kinds, 0 is
// Regular, 1 is Accessory, 2 is Background only, and 7 shows as "Unknown (7)".
Application app(std::int32_t pid, std::optional<std::string> name, std::int64_t policy = 0) {
    Application a;
    a.pid = pid;
    a.localizedName = std::move(name);
    a.activationPolicy = policy;
    return a;
}

std::vector<std::int32_t> pids(const std::vector<ProcessRow>& rows) {
    std::vector<std::int32_t> out;
    for (const ProcessRow& row : rows)
        out.push_back(row.pid);
    return out;
}

// On a miss it records a failure and returns a static empty row, so the checks that follow fail
// instead of reading a missing row.
const ProcessRow& rowOf(const ProcessBrowserModel& model, std::int32_t pid) {
    for (const ProcessRow& row : model.rows()) {
        if (row.pid == pid)
            return row;
    }
    static const ProcessRow none;
    ADD_FAILURE() << "no row for " << pid;
    return none;
}

TEST(ProcessBrowserModelTest, ApplicationsThenOtherOwnersWithKindsStatesAndNames) {
    FakeProcesses fake;
    Application editor = app(10, "Editor");
    editor.bundleIdentifier = "com.example.editor";
    editor.executablePath = "/opt/Editor.app/Contents/MacOS/Editor";
    editor.version = "2.1";
    Application hidden = app(11, "Hidden Helper", 1);
    hidden.hidden = true;
    hidden.active = true;
    Application active = app(12, std::nullopt, 2);
    active.active = true;
    Application gone = app(13, "Gone");
    gone.terminated = true;
    // kOwn and the terminated application gone are both applications, and neither is listed as
    // one. Window 102 still brings pid 13 back as a window owner.
    fake.applications = {editor, hidden, active, app(kOwn, "Paneprobe"), gone, app(14, std::nullopt, 7)};
    fake.names = {{12, "helperd"}};
    fake.list.windows = {window(100, 10, "Editor", "Doc"), window(101, 20, "panel"), window(102, 13, "Gone"),
                         window(103, 10, "Editor", "Other"), window(104, 21, ""),
                         // Two clients the server reports no pid of.
                         window(105, WindowInfo::noOwnerPID, "Remote"),
                         window(106, WindowInfo::noOwnerPID, "")};
    // Owner 20 takes its name and path from the window list's owner record. It is in running and
    // shows Running, while 21 and 13 are not and show Exited.
    fake.list.owners[20] = {
        "Panel", std::nullopt, std::string("/usr/libexec/panel"), {true, false}, std::nullopt};
    fake.list.owners[21] = {"PID 21", std::nullopt, std::nullopt, {}, std::nullopt};
    fake.running = {20};

    ProcessBrowserModel model(fake.sources());
    // Nothing is read before refresh, so a new model has no rows.
    EXPECT_TRUE(model.rows().empty());
    // The expected order sorts shown names ignoring case: Editor, Gone, helperd, Hidden Helper,
    // Owner not reported (entry 0), Panel, PID 14, PID 21.
    model.refresh();
    // Sorted by name; this program and terminated applications are left out.
    EXPECT_EQ(pids(model.rows()), (std::vector<std::int32_t>{10, 13, 12, 11, 0, 20, 14, 21}));

    // For each pid, the row's name, kind, state and number of windows after the refresh.
    const struct {
        std::int32_t pid;
        const char* name;
        const char* kind;
        const char* state;
        std::size_t windows;
    } expected[] = {
        {10, "Editor", "Regular (taskbar app)", "Running", 2},
        {11, "Hidden Helper", "Accessory (no taskbar entry)", "Hidden", 0},
        {12, "helperd", "Background only", "Active", 0},
        {14, "PID 14", "Unknown (7)", "Running", 0},
        // The terminated application still owns a window: a window owner.
        {13, "Gone", "Process (no app record)", "Exited", 1},
        {20, "Panel", "System process", "Running", 1},
        {21, "PID 21", "Process (no app record)", "Exited", 1},
        // One entry for the windows without an owner pid, which is no process.
        {0, "Owner not reported", "No process ID", "Unknown", 2},
    };
    for (const auto& e : expected) {
        const ProcessRow& row = rowOf(model, e.pid);
        EXPECT_EQ(row.name, e.name) << e.pid;
        EXPECT_EQ(row.kind, e.kind) << e.pid;
        EXPECT_EQ(row.state, e.state) << e.pid;
        EXPECT_EQ(row.windows.size(), e.windows) << e.pid;
    }
    const ProcessRow& first = rowOf(model, 10);
    EXPECT_EQ(first.bundleIdentifier, "com.example.editor");
    EXPECT_EQ(first.version, "2.1");
    // Editor's windows keep list order (100, then 103), so index 1 is window 103.
    EXPECT_EQ(first.windows[1].id(), 103u);
    EXPECT_EQ(rowOf(model, 20).executablePath, "/usr/libexec/panel");
    // A version comes only from an application record, and owner 20 has none.
    EXPECT_FALSE(rowOf(model, 20).version);

    // window() finds a window id across all rows; an id no row holds gives an empty result.
    EXPECT_EQ(model.window(103)->window.title, "Other");
    EXPECT_FALSE(model.window(999));

    // Without windows, only when the switch allows it.
    model.setOnlyWithWindows(true);
    // Rows with no windows (11, 12, 14) drop out, and shown() keeps the order of rows().
    EXPECT_EQ(pids(model.shown()), (std::vector<std::int32_t>{10, 13, 0, 20, 21}));
}

// The display's other clients are running applications too, listed once,
// with no windows: the windows switch hides them.
TEST(ProcessBrowserModelTest, DisplayClientsWithoutWindowsAreListedUnlessOnlyWindowsAreShown) {
    FakeProcesses fake;
    fake.applications = {app(10, "Editor")};
    fake.list.windows = {window(100, 10, "Editor", "Doc"), window(101, 20, "panel")};
    // Pids 20 and 10 already own windows, kOwn is this program and 30 is given twice. Only 30 and
    // 31 are added, once each.
    fake.clients = {20, 30, kOwn, 10, 31, 30};
    fake.names = {{30, "idle-client"}};
    fake.paths = {{30, "/usr/bin/idle-client"}};
    fake.running = {20};
    ProcessBrowserModel model(fake.sources());
    model.refresh();
    // The added clients sort by name among the others: Editor, idle-client, panel, PID 31.
    EXPECT_EQ(pids(model.rows()), (std::vector<std::int32_t>{10, 30, 20, 31}));
    const ProcessRow& idle = rowOf(model, 30);
    EXPECT_EQ(idle.name, "idle-client");
    EXPECT_EQ(idle.executablePath, "/usr/bin/idle-client");
    // A client with no application record and no window counts as Background only and Running.
    // Window owner 20 keeps the kind its window gives it.
    EXPECT_EQ(idle.kind, "Background only");
    EXPECT_EQ(idle.state, "Running");
    EXPECT_TRUE(idle.windows.empty());
    EXPECT_EQ(rowOf(model, 31).name, "PID 31");
    // Window owners keep what their windows say of them.
    EXPECT_EQ(rowOf(model, 20).kind, "Process (no app record)");
    EXPECT_EQ(rowOf(model, 20).windows.size(), 1u);

    EXPECT_EQ(pids(model.shown()), (std::vector<std::int32_t>{10, 30, 20, 31}));
    model.setOnlyWithWindows(true);
    // Clients 30 and 31 have no windows, so the switch hides them.
    EXPECT_EQ(pids(model.shown()), (std::vector<std::int32_t>{10, 20}));
}

// The four names differ only in case. Applications come first in the order given (30, then 10),
// then the window owners in window-list order (20, then 5), not by pid.
TEST(ProcessBrowserModelTest, EqualNamesKeepApplicationsBeforeOtherOwners) {
    FakeProcesses fake;
    fake.applications = {app(30, "same"), app(10, "Same")};
    fake.list.windows = {window(1, 20, "Same"), window(2, 5, "same")};
    ProcessBrowserModel model(fake.sources());
    model.refresh();
    EXPECT_EQ(pids(model.rows()), (std::vector<std::int32_t>{30, 10, 20, 5}));
}

TEST(ProcessBrowserModelTest, SearchByNumberAndText) {
    ProcessRow numbered{501, "Server", std::nullopt, std::string("/opt/srv"), std::nullopt, "",
                        "",  {},       std::nullopt};
    ProcessRow owner{7,
                     "Viewer",
                     std::string("com.example.Café"),
                     std::nullopt,
                     std::nullopt,
                     "",
                     "",
                     {test::windowRow(window(501, 7, "Viewer", "Ünïcode Title"))},
                     std::nullopt};
    ProcessRow texty{8, "Tool 501", std::nullopt, std::nullopt, std::nullopt, "", "", {}, std::nullopt};
    ProcessRow other{9, "Other", std::nullopt, std::nullopt, std::nullopt, "", "", {}, std::nullopt};
    // Queries are trimmed, so blank ones match every row. " +501 " reads as the number 501: it
    // matches the pid and the window id, but not the text in "Tool 501". "-501" matches nothing.
    const struct {
        const char* query;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"", {501, 7, 8, 9}},
        {"   \t ", {501, 7, 8, 9}},
        // The pid, a window id, or the number as text.
        {"501", {501, 7, 8}},
        {" +501 ", {501, 7}},
        {"-501", {}},
        // A window id as X tools print it (501 is 0x1f5), never a pid.
        {"0x1F5", {7}},
        {"0x000001f5", {7}},
        // Names, identifiers and paths ignore case and diacritics.
        {"cafe", {7}},
        {"SRV", {501}},
        // Titles ignore case only.
        {"ünïcode", {7}},
        {"unicode", {}},
    };
    // The rows are tried in a fixed order, so found lists pids in that order.
    for (const auto& c : cases) {
        std::vector<std::int32_t> found;
        for (const ProcessRow* row : {&numbered, &owner, &texty, &other}) {
            if (ProcessBrowserModel::matches(*row, c.query))
                found.push_back(row->pid);
        }
        EXPECT_EQ(found, c.expected) << c.query;
    }
}

// Detail models are cached by window. A refresh that changes only the bounds keeps the same model,
// but does not hand it the new window value, as the EXPECT_NE shows.
TEST(ProcessBrowserModelTest, DetailModelsStayUntilTheWindowIsGone) {
    FakeProcesses fake;
    fake.list.windows = {window(1, 10, "A"), window(2, 10, "A")};
    ProcessBrowserModel model(fake.sources());
    model.refresh();
    WindowDetailModel* first = model.detail(*model.window(1));
    // find gives the listed window itself, so its bounds change in place before the next refresh.
    fake.list.find(1)->bounds = Rect(0, 0, 10, 10);
    model.refresh();
    EXPECT_EQ(model.detail(*model.window(1)), first);
    EXPECT_NE(first->window(), model.window(1)->window);

    model.setExpanded({10});
    model.setSelectedWindow(1);
    // Dropping window 1 leaves window 2, which never got a detail model, so the cache empties.
    fake.list.windows.erase(fake.list.windows.begin());
    model.refresh();
    EXPECT_TRUE(model.cache().empty());
    // Neither the expansion nor the selection is pruned.
    EXPECT_EQ(model.expanded(), (std::set<std::int32_t>{10}));
    EXPECT_EQ(model.selectedWindow(), 1u);
    EXPECT_FALSE(model.window(1));
}

// The X server hands a freed client's window ids to the next client: a
// window id that another process holds now (another pid, or the same pid
// started again) is another window, with a model of its own.
TEST(ProcessBrowserModelTest, AWindowIdTakenByAnotherProcessGetsANewModel) {
    struct Case {
        const char* label;
        std::int32_t pid;
        std::uint64_t start;
    };
    // The two ways an id changes hands: another pid with the same start time, or the same pid with
    // a new start time. Each must retire the old model.
    const Case cases[] = {{"another pid", 11, 1000}, {"the pid started again", 10, 2000}};
    for (const auto& c : cases) {
        FakeProcesses fake;
        // Pid 10's start time is known before the first refresh, so the model has one to compare
        // with later.
        fake.starts[10] = 1000;
        fake.list.windows = {window(1, 10, "A")};
        ProcessBrowserModel model(fake.sources());
        model.refresh();
        QPointer<WindowDetailModel> first = model.detail(*model.window(1));
        model.refresh();
        EXPECT_EQ(model.detail(*model.window(1)), first) << c.label;

        fake.list.windows = {window(1, c.pid, "A")};
        // In the second case this overwrites pid 10's start (1000 to 2000), so the same pid reads
        // as started again.
        fake.starts[c.pid] = c.start;
        model.refresh();
        EXPECT_TRUE(first->isRetired()) << c.label;
        WindowDetailModel* second = model.detail(*model.window(1));
        EXPECT_NE(second, first.data()) << c.label;
        EXPECT_EQ(second->window().ownerPID, c.pid) << c.label;
        // The retired model no longer counts, and only the new one is cached.
        EXPECT_EQ(model.cache().size(), 1u) << c.label;
    }
}

} // namespace
} // namespace paneprobe
