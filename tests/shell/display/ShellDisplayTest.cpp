// The program as a user starts it, in the private X session: windows,
// taskbar presence, tray icon (with trayer as the tray host), hot key,
// hand-over to a running instance, and the saved window frame.
#include "core/SettingsStore.h"
#include "core/WindowInfoParser.h"
#include "platform/QtUserDefaults.h"
#include "platform/UniqueFd.h"
#include "platform/applications/WindowServer.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/XKeyboard.h"
#include "platform/x11/XRequests.h"
#include "tests/shell/display/AppProcess.h"
#include "tests/shell/display/FakeSessionManager.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WindowManagerSync.h"
#include "tests/support/XTestClient.h"

#include <X11/SM/SM.h>
#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::AppProcess;

const std::string paneprobe = PANEPROBE_APP_EXECUTABLE;

template <class T> using Reply = XReply<T>;

// The connections a process holds that it accepted on a unix socket it
// listens, or listened, on under `folder`; `listeners` gathers their
// addresses from call to call. An accepted socket carries its listener's
// address, the one Qt bound before it moved the socket to its final name.
std::size_t acceptedConnections(pid_t pid, const std::filesystem::path& folder,
                                std::set<std::string>& listeners) {
    std::set<unsigned long> held;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        unsigned long inode = 0;
        if (!error && std::sscanf(target.c_str(), "socket:[%lu]", &inode) == 1)
            held.insert(inode);
    }
    // Num RefCount Protocol Flags Type St Inode Path
    struct Line {
        unsigned long flags = 0;
        unsigned long inode = 0;
        std::string path;
    };
    std::vector<Line> lines;
    std::ifstream in("/proc/net/unix");
    std::string text;
    std::getline(in, text);
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        std::string num, references, protocol, flags, type, state, path;
        Line line;
        fields >> num >> references >> protocol >> flags >> type >> state >> line.inode >> path;
        line.flags = std::stoul(flags, nullptr, 16);
        line.path = path;
        if (held.contains(line.inode) && !line.path.empty())
            lines.push_back(line);
    }
    constexpr unsigned long acceptsConnections = 0x10000;
    for (const Line& line : lines)
        if ((line.flags & acceptsConnections) && line.path.starts_with(folder.string()))
            listeners.insert(line.path);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const Line& line) {
        return !(line.flags & acceptsConnections) && listeners.contains(line.path);
    }));
}

class ShellDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        char pattern[] = "/tmp/paneprobe-shell-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        base = pattern;
        std::filesystem::create_directory(base / "config");
        std::filesystem::create_directory(base / "runtime");
        std::filesystem::permissions(base / "runtime", std::filesystem::perms::owner_all);
        environment.set("XDG_CONFIG_HOME", (base / "config").string());
        environment.set("XDG_RUNTIME_DIR", (base / "runtime").string());
        environment.set("QT_QPA_PLATFORM", "xcb");
    }

    void TearDown() override {
        processes.clear();
        stopSecondServer();
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    void store(const AppSettings& settings) {
        auto defaults =
            std::make_shared<QtUserDefaults>(QtUserDefaults::filePath(QtUserDefaults::standardDomain));
        SettingsStore(defaults).save(settings);
    }

    AppProcess& launch(std::vector<std::string> arguments = {}) {
        processes.push_back(std::make_unique<AppProcess>(paneprobe, std::move(arguments)));
        EXPECT_TRUE(processes.back()->started());
        return *processes.back();
    }

    AppProcess& startTrayer() {
        processes.push_back(std::make_unique<AppProcess>(
            "/usr/bin/trayer",
            std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "true"}));
        const xcb_atom_t selection = x.atom("_NET_SYSTEM_TRAY_S0");
        EXPECT_TRUE(x.waitUntil([&] {
            Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                x.connection(), xcb_get_selection_owner(x.connection(), selection), nullptr));
            return owner && owner->owner != XCB_WINDOW_NONE;
        }));
        return *processes.back();
    }

    // The main window of a process: its managed window titled after a
    // section, followed by the program's name as the taskbar shows it.
    std::optional<ClientWindow> mainWindow(pid_t pid) {
        for (const ClientWindow& window : X11Clients::managedClientWindows()) {
            if (window.pid != pid || !window.title)
                continue;
            for (const char* section :
                 {"Inspect Window", "All Windows", "Applications & Processes", "Settings", "About"})
                if (*window.title == section + std::string(" \u2014 Paneprobe"))
                    return window;
        }
        return std::nullopt;
    }

    bool waitForMainWindow(pid_t pid, const std::function<bool(const ClientWindow&)>& also = {}) {
        return x.waitUntil([&] {
            auto window = mainWindow(pid);
            return window && window->isOnScreen && (!also || also(*window));
        });
    }

    // Launches on these settings and waits for the main window.
    AppProcess& launchShowingMainWindow(const AppSettings& settings) {
        store(settings);
        AppProcess& app = launch();
        EXPECT_TRUE(waitForMainWindow(app.pid()));
        return app;
    }

    // Closes the main window as its close button does.
    void closeMainWindow(pid_t pid) {
        const auto window = mainWindow(pid);
        ASSERT_TRUE(window);
        ASSERT_TRUE(XRequests::requestClose(window->window));
    }

    QSize clientSize(xcb_window_t window) {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.connection(), xcb_get_geometry(x.connection(), window), nullptr));
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.connection(),
            xcb_get_property(x.connection(), 0, window, x.atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    bool isTrayer(xcb_window_t window) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.connection(),
            xcb_get_property(x.connection(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
        if (!reply)
            return false;
        const std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        return value.find("trayer") != std::string::npos || value.find("Trayer") != std::string::npos;
    }

    // A window of the process lies inside the tray host's windows: the icon
    // was embedded.
    bool trayIconEmbedded(pid_t pid) { return embeddedUnder(x.root(), false, pid).has_value(); }

    std::optional<xcb_window_t> embeddedUnder(xcb_window_t window, bool insideTrayer, pid_t pid) {
        insideTrayer = insideTrayer || isTrayer(window);
        if (insideTrayer && cardinal(window, "_NET_WM_PID") == static_cast<std::uint32_t>(pid))
            return window;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), window), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (auto found = embeddedUnder(children[i], insideTrayer, pid))
                return found;
        }
        return std::nullopt;
    }

    // Whether the embedded icon shows a pixel of this colour (24-bit screen).
    bool trayIconShows(pid_t pid, QColor colour) {
        const auto window = embeddedUnder(x.root(), false, pid);
        if (!window)
            return false;
        const QSize size = clientSize(*window);
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(x.connection(),
                                xcb_get_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, *window, 0, 0,
                                              static_cast<std::uint16_t>(size.width()),
                                              static_cast<std::uint16_t>(size.height()), ~0u),
                                nullptr));
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / 4;
        for (int i = 0; i < count; ++i) {
            if ((pixels[i] & 0xffffff) == (colour.rgb() & 0xffffff))
                return true;
        }
        return false;
    }

    // Publishes the host's colours on the owner of the tray selection, as a
    // tray host that follows the desktop's theme does.
    void setTrayForeground(QColor colour) {
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            x.connection(), xcb_get_selection_owner(x.connection(), x.atom("_NET_SYSTEM_TRAY_S0")), nullptr));
        ASSERT_TRUE(owner && owner->owner != XCB_WINDOW_NONE);
        std::uint32_t values[12] = {};
        values[0] = static_cast<std::uint32_t>(colour.red() * 257);
        values[1] = static_cast<std::uint32_t>(colour.green() * 257);
        values[2] = static_cast<std::uint32_t>(colour.blue() * 257);
        xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, owner->owner,
                            x.atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32, 12, values);
        x.sync();
    }

    std::string wmClass(xcb_window_t window) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.connection(),
            xcb_get_property(x.connection(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
        if (!reply)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // The sizes of the images in a window's _NET_WM_ICON.
    std::vector<QSize> iconSizes(xcb_window_t window) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(x.connection(),
                                   xcb_get_property(x.connection(), 0, window, x.atom("_NET_WM_ICON"),
                                                    XCB_ATOM_CARDINAL, 0, 1 << 20),
                                   nullptr));
        std::vector<QSize> sizes;
        if (!reply || reply->format != 32)
            return sizes;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
        for (std::size_t i = 0; i + 2 <= count;) {
            const std::size_t width = values[i], height = values[i + 1];
            if (width == 0 || height == 0 || i + 2 + width * height > count)
                break;
            sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
            i += 2 + width * height;
        }
        return sizes;
    }

    // Whether another client could still grab the shortcut.
    // Presses the standard shortcut until the program's inspection shields
    // (on-screen windows of its pid) appear; false when they never do.
    bool hotKeyStartsInspection(pid_t pid) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (std::system("xdotool key --clearmodifiers ctrl+alt+super+w") != 0)
                return false;
            const bool shown = x.waitUntil(
                [&] {
                    const auto windows = WindowInfoParser::parseList(WindowServer::copyWindowInfo(
                        WindowServer::kCGWindowListOptionOnScreenOnly, WindowServer::kCGNullWindowID));
                    for (const WindowInfo& window : windows)
                        if (window.ownerPID == pid)
                            return true;
                    return false;
                },
                1s);
            if (shown)
                return true;
        }
        return false;
    }

    bool shortcutIsFree(const HotKeySpec& spec) {
        xcb_connection_t* c = x.connection();
        const auto keysym = XKeyboard::keysym(spec.keyCode);
        if (!keysym)
            return false;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, *keysym));
        xcb_key_symbols_free(symbols);
        if (!codes)
            return false;
        const std::uint16_t mask = XKeyboard::modifierMask(spec.modifiers);
        Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, x.root(), mask, codes.get()[0],
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error)
            return false;
        xcb_ungrab_key(c, codes.get()[0], x.root(), mask);
        x.sync();
        return true;
    }

    // Starts a second X server of the test's own, without a window manager;
    // answers its display name, empty when it did not start.
    std::string startSecondServer() {
        const std::filesystem::path file = base / "second-display";
        secondServer = std::make_unique<AppProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", "exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "
                                           "1024x768x24 3>'" +
                                               file.string() + "' 2>/dev/null"});
        std::string written;
        // The server writes its number and a newline once it is ready.
        x.waitUntil([&] {
            std::ifstream in(file);
            written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return !written.empty() && written.back() == '\n';
        });
        if (written.empty() || written.back() != '\n')
            return {};
        written.pop_back();
        return ":" + written;
    }

    void stopSecondServer() {
        if (!secondServer)
            return;
        // Ended cleanly, so that it removes its lock and socket.
        secondServer->sendSignal(SIGTERM);
        secondServer->waitForExit(10s);
        secondServer.reset();
    }

    // Whether a process shows a window on a display (a top-level window of
    // the root, viewable, whose _NET_WM_PID is the process).
    static bool showsWindowOn(const std::string& display, pid_t pid) {
        const test::ScreenConnection screen = test::connectToScreen(display.c_str());
        xcb_connection_t* c = screen.connection;
        bool shown = false;
        if (c) {
            const xcb_atom_t pidAtom = test::internAtom(c, "_NET_WM_PID");
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, screen.root), nullptr));
            const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
            const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
            for (int i = 0; pidAtom != XCB_ATOM_NONE && i < count && !shown; ++i) {
                Reply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
                Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
                    c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
                shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && property &&
                        xcb_get_property_value_length(property.get()) == 4 &&
                        *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) ==
                            static_cast<std::uint32_t>(pid);
            }
            xcb_disconnect(c);
        }
        return shown;
    }

    // Launches with standard error into a file of its own.
    AppProcess& launchLogging(const std::filesystem::path& log) {
        processes.push_back(std::make_unique<AppProcess>(
            "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" 2>\"$1\"", paneprobe, log.string()}));
        EXPECT_TRUE(processes.back()->started());
        return *processes.back();
    }

    // The single-instance socket of the running instance.
    std::optional<std::filesystem::path> instanceSocket(const std::filesystem::path& folder) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_socket())
                return entry.path();
        return std::nullopt;
    }

    test::XTestClient x;
    std::unique_ptr<AppProcess> secondServer;
    test::ScopedEnvironment environment;
    std::filesystem::path base;
    std::vector<std::unique_ptr<AppProcess>> processes;
};

TEST_F(ShellDisplayTest, FirstLaunchShowsTheCentredMainWindowInTheTaskbarAndNothingElse) {
    startTrayer();
    AppProcess& app = launch();
    ASSERT_TRUE(waitForMainWindow(app.pid()));
    const ClientWindow window = *mainWindow(app.pid());
    EXPECT_EQ(window.title, "Inspect Window \u2014 Paneprobe");
    EXPECT_EQ(clientSize(window.window), QSize(1080, 700));
    EXPECT_FALSE(window.skipTaskbar);
    const double dx = window.frame.midX() - 1920 / 2.0;
    const double dy = window.frame.midY() - 1080 / 2.0;
    EXPECT_LT(std::abs(dx), 30) << window.frame.midX();
    EXPECT_LT(std::abs(dy), 30) << window.frame.midY();
    EXPECT_TRUE(shortcutIsFree(HotKeySpec::standard()));
    // The icon would have been embedded before the window showed.
    EXPECT_FALSE(x.waitUntil([&] { return trayIconEmbedded(app.pid()); }, 500ms));

    // Real keys reach the menu: Ctrl+5 shows About, Ctrl+4 does nothing.
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(window.window) +
                           " key --clearmodifiers ctrl+5 ctrl+4")
                              .c_str()),
              0);
    EXPECT_TRUE(x.waitUntil([&] {
        auto shown = mainWindow(app.pid());
        return shown && shown->title == "About \u2014 Paneprobe";
    }));
    // The settings window names the program once, after the section.
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(window.window) +
                           " key --clearmodifiers ctrl+comma")
                              .c_str()),
              0);
    EXPECT_TRUE(x.waitUntil([&] {
        for (const ClientWindow& shown : X11Clients::managedClientWindows()) {
            if (shown.pid == app.pid() && shown.title == "Settings \u2014 Paneprobe")
                return true;
        }
        return false;
    }));
}

TEST_F(ShellDisplayTest, ALoginLaunchInTrayModeOpensNoWindowAndAnOrdinaryLaunchDoes) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.hideDockIconInMenuBarMode = true;
    settings.globalShortcutEnabled = true;
    store(settings);
    startTrayer();

    {
        AppProcess& atLogin = launch({"--launched-at-login"});
        ASSERT_TRUE(x.waitUntil([&] { return trayIconEmbedded(atLogin.pid()); }));
        EXPECT_FALSE(mainWindow(atLogin.pid()));
        // Probing the grab with a grab of our own could take the key first;
        // pressing it shows whether the program holds it.
        EXPECT_TRUE(hotKeyStartsInspection(atLogin.pid()));
        atLogin.sendSignal(SIGTERM);
        ASSERT_TRUE(atLogin.waitForExit(5s));
    }

    AppProcess& ordinary = launch();
    ASSERT_TRUE(waitForMainWindow(ordinary.pid()));
    // Tray mode without a taskbar entry.
    EXPECT_TRUE(mainWindow(ordinary.pid())->skipTaskbar);
    EXPECT_TRUE(x.waitUntil([&] { return trayIconEmbedded(ordinary.pid()); }));
}

// The taskbar, the window switcher and the desktop entry's StartupWMClass
// find the program by its icon and class.
TEST_F(ShellDisplayTest, TheMainWindowCarriesTheProgramsIconAndTheEntrysClass) {
    AppProcess& app = launchShowingMainWindow({});
    const xcb_window_t window = mainWindow(app.pid())->window;
    const std::vector<QSize> sizes = iconSizes(window);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), QSize(32, 32)), sizes.end());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), QSize(128, 128)), sizes.end());
    // WM_CLASS holds the instance and the class, each ending in a NUL.
    const std::string value = wmClass(window);
    const std::size_t end = value.find('\0');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(value.substr(end + 1), std::string(PANEPROBE_STARTUP_WM_CLASS) + '\0');
}

// With no tray host the tray icon would reach nobody: a login launch in tray
// mode opens the window, which keeps its taskbar entry.
TEST_F(ShellDisplayTest, WithoutATrayHostALoginLaunchOpensTheWindowInTheTaskbar) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.hideDockIconInMenuBarMode = true;
    store(settings);
    AppProcess& app = launch({"--launched-at-login"});
    // After the grace period for a tray host that starts late.
    ASSERT_TRUE(x.waitUntil([&] { return mainWindow(app.pid()).has_value(); }, 30s));
    EXPECT_FALSE(mainWindow(app.pid())->skipTaskbar);
}

// A tray host that publishes its colours has the icon drawn in its
// foreground colour, also when it changes them later.
TEST_F(ShellDisplayTest, TheTrayIconTakesTheHostsColours) {
    startTrayer();
    setTrayForeground(QColor(0, 255, 0));
    AppSettings settings;
    settings.showMenuBarIcon = true;
    AppProcess& app = launchShowingMainWindow(settings);
    ASSERT_TRUE(x.waitUntil([&] { return trayIconEmbedded(app.pid()); }));
    EXPECT_TRUE(x.waitUntil([&] { return trayIconShows(app.pid(), QColor(0, 255, 0)); }));

    setTrayForeground(QColor(255, 0, 255));
    EXPECT_TRUE(x.waitUntil([&] {
        return trayIconShows(app.pid(), QColor(255, 0, 255)) && !trayIconShows(app.pid(), QColor(0, 255, 0));
    }));
}

TEST_F(ShellDisplayTest, TheTrayIconAppearsWhenATrayHostStartsLater) {
    AppSettings settings;
    settings.showMenuBarIcon = true;
    AppProcess& app = launchShowingMainWindow(settings);
    EXPECT_FALSE(trayIconEmbedded(app.pid()));
    startTrayer();
    EXPECT_TRUE(x.waitUntil([&] { return trayIconEmbedded(app.pid()); }));
}

// A StatusNotifier host (a panel that shows tray icons over D-Bus) that
// registers after the start gets the icon, and only once it shows does the
// taskbar entry go.
TEST_F(ShellDisplayTest, AStatusNotifierHostThatRegistersLateGetsTheIcon) {
    const std::filesystem::path bus = base / "bus";
    processes.push_back(std::make_unique<AppProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--address=unix:path=" + bus.string()}));
    ASSERT_TRUE(x.waitUntil([&] { return std::filesystem::exists(bus); }));
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.string());

    AppSettings settings;
    settings.showMenuBarIcon = true;
    settings.hideDockIconInMenuBarMode = true;
    AppProcess& app = launchShowingMainWindow(settings);
    EXPECT_FALSE(mainWindow(app.pid())->skipTaskbar);

    const std::filesystem::path items = base / "items";
    processes.push_back(
        std::make_unique<AppProcess>(PANEPROBE_FAKE_SNI_WATCHER, std::vector<std::string>{items.string()}));
    EXPECT_TRUE(x.waitUntil(
        [&] { return std::filesystem::exists(items) && !std::filesystem::is_empty(items); }, 20s));
    EXPECT_TRUE(waitForMainWindow(app.pid(), [](const ClientWindow& window) { return window.skipTaskbar; }));
}

// A desktop that restores sessions would start Paneprobe again at login
// without the login item's marker: the program asks not to be restarted.
TEST_F(ShellDisplayTest, TheSessionManagerIsAskedNeverToRestartPaneprobe) {
    test::FakeSessionManager manager;
    ASSERT_FALSE(manager.address().empty());
    environment.set("SESSION_MANAGER", manager.address());
    launchShowingMainWindow({});
    EXPECT_TRUE(x.waitUntil([&] { return manager.saveDone(); }, 20s));
    EXPECT_EQ(manager.restartStyleHint(), SmRestartNever);
}

TEST_F(ShellDisplayTest, ClosingTheMainWindowQuitsUnlessTheSettingsKeepItRunning) {
    for (bool keepRunning : {false, true}) {
        AppSettings settings;
        settings.keepRunningAfterLastWindowClosed = keepRunning;
        AppProcess& app = launchShowingMainWindow(settings);
        closeMainWindow(app.pid());
        if (keepRunning) {
            EXPECT_TRUE(x.waitUntil([&] { return !mainWindow(app.pid()); }));
            EXPECT_FALSE(app.waitForExit(500ms));
            app.sendSignal(SIGTERM);
            EXPECT_TRUE(app.waitForExit(5s));
        } else {
            EXPECT_EQ(app.waitForExit(5s), 0);
        }
    }
}

TEST_F(ShellDisplayTest, ASecondLaunchHandsOverEvenAfterTheFirstWasKilled) {
    AppSettings settings;
    settings.keepRunningAfterLastWindowClosed = true;
    AppProcess& first = launchShowingMainWindow(settings);
    closeMainWindow(first.pid());
    ASSERT_TRUE(x.waitUntil([&] { return !mainWindow(first.pid()); }));

    AppProcess& second = launch();
    EXPECT_EQ(second.waitForExit(5s), 0);
    EXPECT_TRUE(waitForMainWindow(first.pid()));

    // Killed, the first leaves its socket behind; the next launch still starts.
    first.sendSignal(SIGKILL);
    ASSERT_TRUE(first.waitForExit(5s));
    ASSERT_TRUE(std::any_of(std::filesystem::directory_iterator(base / "runtime"), {},
                            [](const auto& entry) { return entry.is_socket(); }));
    AppProcess& third = launch();
    ASSERT_TRUE(waitForMainWindow(third.pid()));
    EXPECT_FALSE(third.waitForExit(0ms));
    AppProcess& fourth = launch();
    EXPECT_EQ(fourth.waitForExit(5s), 0);
    EXPECT_FALSE(third.waitForExit(0ms));
}

// One instance per user and display: a start on another display (a second
// seat, a nested server) runs there, and each display's own starts, however
// they spell the display, hand over to the instance on it.
TEST_F(ShellDisplayTest, EachDisplayHasItsOwnInstance) {
    const std::string firstDisplay = std::getenv("DISPLAY");
    AppSettings settings;
    settings.keepRunningAfterLastWindowClosed = true;
    AppProcess& first = launchShowingMainWindow(settings);
    closeMainWindow(first.pid());
    ASSERT_TRUE(x.waitUntil([&] { return !mainWindow(first.pid()); }));
    const std::string other = startSecondServer();
    ASSERT_FALSE(other.empty());

    // Qt's -display option, while $DISPLAY still names the first display.
    AppProcess& second = launch({"-display", other});
    EXPECT_TRUE(x.waitUntil([&] { return showsWindowOn(other, second.pid()) || second.waitForExit(0ms); }));
    EXPECT_TRUE(showsWindowOn(other, second.pid()));
    EXPECT_FALSE(second.waitForExit(0ms));
    EXPECT_FALSE(mainWindow(first.pid()));

    // The same display with its screen named hands over to the second.
    environment.set("DISPLAY", other + ".0");
    AppProcess& third = launch();
    EXPECT_EQ(third.waitForExit(5s), 0);
    EXPECT_FALSE(second.waitForExit(0ms));
    EXPECT_FALSE(mainWindow(first.pid()));

    // A start on the first display still raises the first instance.
    environment.set("DISPLAY", firstDisplay);
    AppProcess& fourth = launch();
    EXPECT_EQ(fourth.waitForExit(5s), 0);
    EXPECT_TRUE(waitForMainWindow(first.pid()));
    EXPECT_FALSE(second.waitForExit(0ms));
}

// Another process of the same user opens connections to the running
// instance and never writes: the instance drops them, goes on listening (or
// listens again when it ran out of descriptors), and a later start still
// hands over to it.
TEST_F(ShellDisplayTest, ASecondLaunchHandsOverAfterAFloodOfIdleConnections) {
    // Descriptors the instance has left: more than, then fewer than, it keeps
    // open for connections.
    for (const int spare : {64, 8}) {
        SCOPED_TRACE("spare descriptors: " + std::to_string(spare));
        AppSettings settings;
        settings.keepRunningAfterLastWindowClosed = true;
        AppProcess& first = launchShowingMainWindow(settings);
        closeMainWindow(first.pid());
        ASSERT_TRUE(x.waitUntil([&] { return !mainWindow(first.pid()); }));
        const auto socketPath = instanceSocket(base / "runtime");
        ASSERT_TRUE(socketPath);

        const auto open = std::distance(
            std::filesystem::directory_iterator("/proc/" + std::to_string(first.pid()) + "/fd"), {});
        rlimit limit{};
        ASSERT_EQ(prlimit(first.pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
        limit.rlim_cur = static_cast<rlim_t>(open + spare);
        ASSERT_EQ(prlimit(first.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath->string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socketPath->c_str());
        // While the flood stands the instance holds no more connections than
        // it keeps (and the one it is taking in), and with descriptors to
        // spare it never loses its socket.
        constexpr std::size_t mostKept = 16;
        std::size_t mostHeld = 0;
        bool socketWentMissing = false;
        std::set<std::string> listeners;
        acceptedConnections(first.pid(), base / "runtime", listeners);
        ASSERT_FALSE(listeners.empty()) << "the instance's listening socket was not found";
        const auto look = [&] {
            mostHeld = std::max(mostHeld, acceptedConnections(first.pid(), base / "runtime", listeners));
            socketWentMissing = socketWentMissing || !std::filesystem::is_socket(*socketPath);
        };
        std::vector<UniqueFd> flood;
        for (int i = 0; i < 300; ++i) {
            UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            ASSERT_TRUE(connection.valid());
            int result = -1;
            // A full backlog refuses for now; a closed server refuses for good.
            x.waitUntil([&] {
                result =
                    ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
                return result == 0 || errno != EAGAIN;
            });
            if (result != 0)
                break;
            flood.push_back(std::move(connection));
            look();
        }

        // Once the instance has dropped every idle connection and listens
        // (again), a start hands over.
        auto dropped = [](const UniqueFd& connection) {
            char byte = 0;
            const ssize_t read = ::recv(connection.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        };
        ASSERT_TRUE(x.waitUntil(
            [&] {
                look();
                return std::all_of(flood.begin(), flood.end(), dropped) &&
                       instanceSocket(base / "runtime").has_value();
            },
            15s));
        EXPECT_LE(mostHeld, mostKept + 1);
        if (spare > static_cast<int>(mostKept)) {
            EXPECT_GE(mostHeld, mostKept) << "the flood should fill what the instance keeps";
            EXPECT_FALSE(socketWentMissing);
            EXPECT_EQ(flood.size(), 300u) << "the instance stopped listening";
        }
        AppProcess& second = launch();
        EXPECT_EQ(second.waitForExit(10s), 0);
        EXPECT_TRUE(waitForMainWindow(first.pid()));
        first.sendSignal(SIGTERM);
        EXPECT_TRUE(first.waitForExit(5s));
    }
}

// Without XDG_RUNTIME_DIR the socket's folder is in the temporary folder,
// where someone else may have made it first: the program says so once and
// keeps its single instance in the home folder instead.
TEST_F(ShellDisplayTest, ASpoiledTemporaryFolderNeitherSwitchesOffTheSingleInstanceNorGoesUnsaid) {
    environment.unset("XDG_RUNTIME_DIR");
    environment.set("TMPDIR", (base / "tmp").string());
    environment.set("HOME", (base / "home").string());
    std::filesystem::create_directories(base / "home");
    const std::filesystem::path folder = base / "tmp" / ("paneprobe-" + std::to_string(getuid()));
    namespace fs = std::filesystem;
    const std::pair<const char*, std::function<void()>> spoiled[] = {
        {"open to everyone",
         [&] {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
         }},
        {"a link to another folder",
         [&] {
             fs::create_directories(base / "elsewhere");
             fs::permissions(base / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(base / "elsewhere", folder);
         }},
        {"a file", [&] { std::ofstream(folder) << "taken"; }},
    };
    AppSettings settings;
    settings.keepRunningAfterLastWindowClosed = true;
    store(settings);
    for (const auto& [name, spoil] : spoiled) {
        SCOPED_TRACE(name);
        fs::remove_all(base / "tmp");
        fs::create_directories(base / "tmp");
        spoil();
        const fs::path log = base / "first.log";
        AppProcess& first = launchLogging(log);
        ASSERT_TRUE(waitForMainWindow(first.pid()));
        closeMainWindow(first.pid());
        ASSERT_TRUE(x.waitUntil([&] { return !mainWindow(first.pid()); }));

        AppProcess& second = launch();
        EXPECT_EQ(second.waitForExit(10s), 0);
        EXPECT_TRUE(waitForMainWindow(first.pid()));
        first.sendSignal(SIGTERM);
        EXPECT_TRUE(first.waitForExit(5s));

        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string warning = folder.string() + " is not a private folder of this user";
        const auto at = said.find(warning);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(warning, at + 1), std::string::npos) << said;
    }
}

// The programs Paneprobe starts get the user's environment: not the X11
// platform that it chose for itself, and a PATH of absolute folders only.
TEST_F(ShellDisplayTest, LaunchedProgramsGetTheUsersEnvironment) {
    const std::string path = std::getenv("PATH");
    for (const std::optional<std::string>& platform :
         {std::optional<std::string>(), std::optional<std::string>("xcb")}) {
        SCOPED_TRACE(platform.value_or("(unset)"));
        if (platform)
            environment.set("QT_QPA_PLATFORM", *platform);
        else
            environment.unset("QT_QPA_PLATFORM");
        environment.set("PATH", ".:" + path + ":");
        AppProcess& app = launch({"--selftest", test::FixtureProcess::bundlePath()});
        environment.set("PATH", path);

        // The self-test starts the fixture as its child.
        pid_t child = 0;
        ASSERT_TRUE(x.waitUntil(
            [&] {
                std::error_code error;
                for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
                    const std::string name = entry.path().filename().string();
                    if (name.find_first_not_of("0123456789") != std::string::npos)
                        continue;
                    const pid_t pid = std::stoi(name);
                    const auto record = ProcFs::record(pid);
                    if (record && record->ppid == app.pid() &&
                        ProcFs::executablePath(pid) == test::FixtureProcess::executablePath())
                        child = pid;
                }
                return child != 0;
            },
            20s));
        std::ifstream in("/proc/" + std::to_string(child) + "/environ");
        std::map<std::string, std::string> variables;
        for (std::string entry; std::getline(in, entry, '\0');) {
            const auto equals = entry.find('=');
            variables[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
        }
        app.sendSignal(SIGKILL);
        app.waitForExit(5s);
        test::signalOnceSettled(child, SIGKILL);
        const auto found = variables.find("QT_QPA_PLATFORM");
        EXPECT_EQ(found == variables.end() ? std::nullopt : std::optional(found->second), platform);
        EXPECT_EQ(variables["PATH"], path);
    }
}

TEST_F(ShellDisplayTest, TheMainWindowFrameSurvivesARestart) {
    AppProcess& first = launchShowingMainWindow({});
    const xcb_window_t window = mainWindow(first.pid())->window;
    ASSERT_EQ(std::system(("xdotool windowsize --sync " + std::to_string(window) +
                           " 940 620 windowmove --sync " + std::to_string(window) + " 200 150")
                              .c_str()),
              0);
    ASSERT_TRUE(waitForMainWindow(
        first.pid(), [&](const ClientWindow& w) { return clientSize(w.window) == QSize(940, 620); }));
    const Rect moved = mainWindow(first.pid())->frame;
    // Closing the only window quits, saving the frame on the way.
    closeMainWindow(first.pid());
    ASSERT_EQ(first.waitForExit(5s), 0);

    AppProcess& second = launch();
    ASSERT_TRUE(waitForMainWindow(second.pid()));
    const ClientWindow restored = *mainWindow(second.pid());
    EXPECT_EQ(clientSize(restored.window), QSize(940, 620));
    EXPECT_EQ(restored.frame, moved);
}

} // namespace
} // namespace paneprobe
