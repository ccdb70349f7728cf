// Who owns a window, as All Windows shows it, for programs whose application
// record comes late and for programs run by an interpreter. Desktop entries
// live in private application folders.
#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/browsers/WindowOutline.h"
#include "app/browsers/WindowOutlineModel.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/WindowDetailView.h"
#include "app/services/Wording.h"
#include "platform/process/ProcFs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ViewSupport.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TestWindowSpec;
using test::XTestClient;

class OwnerIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        environment.set("XDG_DATA_HOME", root + "/home");
        environment.set("XDG_DATA_DIRS", root + "/system");
    }

    void writeEntry(const std::string& id, const std::string& body) {
        fs::path file = fs::path(root) / "home/applications" / id;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
    }

    // A shown All Windows section over the live window list.
    std::unique_ptr<WindowBrowserView> showWindows() {
        auto view = std::make_unique<WindowBrowserView>(*app, BrowserSources::live(),
                                                        std::make_shared<InMemoryUserDefaults>());
        view->resize(1400, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    static const WindowRow* rowOf(const WindowBrowserView& view, xcb_window_t window) {
        for (const WindowRow& row : view.model()->rows()) {
            if (row.id() == window)
                return &row;
        }
        return nullptr;
    }

    static TestWindowSpec windowOfClass(const std::string& windowClass, bool overrideRedirect = false) {
        TestWindowSpec spec;
        spec.className = windowClass;
        spec.instanceName = "instance-of-" + windowClass;
        spec.netWmName = "Window of " + windowClass;
        spec.overrideRedirect = overrideRedirect;
        return spec;
    }

    QTemporaryDir dir;
    std::string root;
    test::ScopedEnvironment environment;
    std::unique_ptr<AppModel> app = test::makeAppModel();
};

// A program that shows an override-redirect pop-up first gets its
// application record only with its first managed window: the next refresh
// shows the record's name and identifier, no longer the process name.
TEST_F(OwnerIdentityTest, AnApplicationRecordThatAppearsLaterIsShownAfterTheNextRefresh) {
    writeEntry("org.example.AuditMsg.desktop",
               "Name=Audit Messages\nStartupWMClass=AuditMsg\nExec=sleep %F\n");
    XTestClient owner(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(owner.ok());
    const xcb_window_t popup = owner.create(windowOfClass("AuditMsg", true));
    ASSERT_NE(popup, XCB_WINDOW_NONE);

    auto view = showWindows();
    const WindowRow* row = rowOf(*view, popup);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->window.ownerPID, owner.ownerPid());
    EXPECT_EQ(row->appName, "sleep");
    EXPECT_EQ(row->bundleIdentifier, std::nullopt);

    const xcb_window_t shown = owner.create(windowOfClass("AuditMsg"));
    ASSERT_NE(shown, XCB_WINDOW_NONE);
    view->refreshAction()->trigger();
    for (const xcb_window_t window : {popup, shown}) {
        row = rowOf(*view, window);
        ASSERT_TRUE(row) << window;
        EXPECT_EQ(row->appName, "Audit Messages") << window;
        EXPECT_EQ(row->bundleIdentifier, "org.example.AuditMsg.desktop") << window;
    }
    const QModelIndex index = view->outline()->outlineModel()->indexOfWindow(shown);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(view->outline()->outlineModel()->data(index).toString(), "Audit Messages");
}

// A title with a right-to-left override and a class with a byte that is no
// text, read from a real window: the data keeps the title as read; the list
// shows the title in its order and the bad byte as U+FFFD in the name alone.
TEST_F(OwnerIdentityTest, UntrustedTextsAreShownInOrderAndABadByteSpoilsOnlyItsPlace) {
    XTestClient owner(XTestClient::OwnedByChild{"/bin/sleep"});
    ASSERT_TRUE(owner.ok());
    // The class spells the process's name (sleep), so it names the owner.
    TestWindowSpec spec = windowOfClass("Sle\x85"
                                        "ep");
    const std::string title = "HP1 invoice\u202E"
                              "fdp.exe";
    spec.netWmName = title;
    const xcb_window_t window = owner.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);

    auto view = showWindows();
    const WindowRow* row = rowOf(*view, window);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->window.title, title);
    EXPECT_EQ(row->appName, "Sle\uFFFD"
                            "ep");
    WindowOutlineModel* outline = view->outline()->outlineModel();
    const QModelIndex index = outline->indexOfWindow(window);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(outline->data(index).toString(), QString::fromUtf8("Sle\uFFFDep"));
    EXPECT_EQ(outline->data(index.siblingAtColumn(WindowOutlineModel::title)).toString(),
              QStringLiteral("HP1 invoicefdp.exe"));
}

// A Python program with no desktop entry of its own is neither the Python
// interpreter's entry (a helper run in a terminal, as Debian ships it) nor
// one that runs the interpreter without its script: its window has no
// identity, its class (which does not spell the process's name) does not
// name it, and Restart says why it cannot run.
TEST_F(OwnerIdentityTest, AProgramRunByAnInterpreterDoesNotTakeTheInterpretersEntry) {
    const std::string python = "/usr/bin/python3";
    ASSERT_TRUE(fs::exists(python)) << "python3 is installed with the test tools";
    writeEntry("python3.11.desktop",
               "Name=Python (v3.11)\nExec=/usr/bin/python3.11\nNoDisplay=true\nTerminal=true\n");
    writeEntry("python-shell.desktop", "Name=Python Shell\nExec=python3\n");
    const std::string script = root + "/tool.py";
    std::ofstream(script) << "import time\ntime.sleep(60)\n";

    XTestClient owner(XTestClient::OwnedByChild{python, {script}, true});
    ASSERT_TRUE(owner.ok());
    const xcb_window_t window = owner.create(windowOfClass("MyTool"));
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(test::runUntil(
        [&] {
            std::error_code error;
            const auto running = fs::canonical("/proc/" + std::to_string(owner.ownerPid()) + "/exe", error);
            return !error && running == fs::canonical(python);
        },
        10s))
        << "the child runs python3";

    auto view = showWindows();
    const WindowRow* row = rowOf(*view, window);
    ASSERT_TRUE(row);
    const auto processName = ProcFs::name(owner.ownerPid());
    ASSERT_TRUE(processName);
    EXPECT_EQ(row->appName, *processName);
    EXPECT_EQ(row->bundleIdentifier, std::nullopt);

    // Its detail pane: no bundle to relaunch from, and the reason on Restart.
    const QModelIndex index = view->outline()->outlineModel()->indexOfWindow(window);
    ASSERT_TRUE(index.isValid());
    view->outline()->scrollTo(index);
    QTest::mouseClick(view->outline()->viewport(), Qt::LeftButton, {},
                      view->outline()->visualRect(index).center());
    WindowDetailView* pane = view->detailPane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(test::runUntil([&] { return !pane->model()->loading(); }, 10s));
    const auto& process = pane->model()->process();
    ASSERT_TRUE(process);
    EXPECT_EQ(process->name, *processName);
    EXPECT_EQ(process->bundleIdentifier, std::nullopt);
    EXPECT_EQ(process->bundlePath, std::nullopt);
    QPushButton* restart = pane->actionBar()->restartButton();
    EXPECT_FALSE(restart->isEnabled());
    if (test::runsAsRoot())
        GTEST_SKIP() << "the protection policy's reason comes first for root's processes";
    // The test holds the program's connection too, so the program does not
    // hold it alone: the pane's reason on Restart is that one.
    const auto reason = pane->model()->protection().reason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(restart->toolTip().toStdString(), *reason);
}

} // namespace
} // namespace paneprobe
