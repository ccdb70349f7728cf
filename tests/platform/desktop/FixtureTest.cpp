// The fixture application, seen from the X server as Paneprobe will see it.
#include "platform/desktop/Bundle.h"
#include "platform/x11/XConnection.h"
#include "tests/support/FixtureProcess.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <compare>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe::test {
namespace {

using namespace std::chrono_literals;

// Frame rectangle in root coordinates: the client plus _NET_FRAME_EXTENTS.
struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The defaulted comparison orders frames by x, then y, width and height. It supplies the ==
    // used by the tests and the < that lets identicalGroups key a std::map by Frame.
    auto operator<=>(const Frame&) const = default;
    // The test is half-open on both axes: a frame at x 10 with width 5 contains columns 10 to 14
    // but not 15.
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

std::ostream& operator<<(std::ostream& out, const Frame& frame) {
    // Writes a frame as "x,y wxh", for example "900,500 100x132", so the test messages show the
    // whole rectangle.
    return out << frame.x << ',' << frame.y << ' ' << frame.width << 'x' << frame.height;
}

// Everything one window shows to the server, collected by XServer::facts and matched by the tests
// on name, frame and flags.
struct WindowFacts {
    std::uint32_t id = 0;
    std::string name;
    Frame frame;
    std::optional<std::uint32_t> opacity; // absent = opaque
    bool above = false;
    // True when WM_PROTOCOLS lists WM_DELETE_WINDOW.
    bool takesDelete = false;

    // Scales the 32-bit cardinal to 0..1. A value of 0 gives 0.0, 0x80000000 gives about 0.5, and
    // an absent property gives exactly 1.0.
    double alpha() const { return opacity ? *opacity / double(0xFFFFFFFFu) : 1.0; }
};

// What the tests read from and send to the X server, with plain xcb.
class XServer {
  public:
    // xcb_connect reports the default screen number, and the loop walks the roots to that screen.
    // All intern requests go out before any reply is read, so the atoms cost one round trip. On a
    // connection error it returns early, leaving m_root and every atom 0, and connected() reports
    // false.
    XServer() {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;

        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* name : kAtomNames)
            cookies.push_back(xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            const XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_c, cookies[i], nullptr));
            // A failed intern leaves XCB_ATOM_NONE in that slot rather than stopping the
            // constructor.
            m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    // Also runs when the connection failed, since the connection object is still held in m_c.
    ~XServer() { xcb_disconnect(m_c); }

    bool connected() const { return !xcb_connection_has_error(m_c); }

    // Sends every request for every window first, then collects the replies in the same order, so
    // the whole batch costs one round trip. A window whose geometry or position request fails, for
    // example because it was destroyed after being listed, is dropped. The result can therefore be
    // shorter than the input.
    std::vector<WindowFacts> facts(const std::vector<std::uint32_t>& windows) {
        struct Cookies {
            std::uint32_t window;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t position;
            xcb_get_property_cookie_t name, opacity, state, protocols, extents;
        };
        std::vector<Cookies> requests;
        for (const std::uint32_t w : windows) {
            // Property lengths are in 32-bit units: up to 4096 bytes of name, one opacity value,
            // 32 state atoms and the four frame extents.
            requests.push_back({w, xcb_get_geometry(m_c, w), xcb_translate_coordinates(m_c, w, m_root, 0, 0),
                                property(w, NetWmName, 1024), property(w, NetWmWindowOpacity, 1),
                                property(w, NetWmState, 32), property(w, WmProtocols, 32),
                                property(w, NetFrameExtents, 4)});
        }
        std::vector<WindowFacts> result;
        for (const Cookies& r : requests) {
            const XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_c, r.geometry, nullptr));
            const XReply<xcb_translate_coordinates_reply_t> position(
                xcb_translate_coordinates_reply(m_c, r.position, nullptr));
            // Every property reply is collected before the skip below, so no reply is left pending
            // for a dropped window.
            const auto name = reply(r.name);
            const auto opacity = reply(r.opacity);
            const auto state = reply(r.state);
            const auto protocols = reply(r.protocols);
            const auto extents = reply(r.extents);
            if (!geometry || !position)
                continue;

            WindowFacts facts;
            facts.id = r.window;
            if (name)
                facts.name.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                                  static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
            const auto extent = cardinals(extents);
            // _NET_FRAME_EXTENTS is left, right, top, bottom. Anything but exactly four values
            // counts as an undecorated window.
            const int left = extent.size() == 4 ? int(extent[0]) : 0;
            const int right = extent.size() == 4 ? int(extent[1]) : 0;
            const int top = extent.size() == 4 ? int(extent[2]) : 0;
            const int bottom = extent.size() == 4 ? int(extent[3]) : 0;
            // Translating the client's 0,0 to the root gives its inside corner. For example, a
            // client at 100,130 sized 90x100 with extents 5,5,30,2 yields the frame 95,100
            // 100x132.
            facts.frame = {position->dst_x - left, position->dst_y - top, geometry->width + left + right,
                           geometry->height + top + bottom};
            if (const auto values = cardinals(opacity); !values.empty())
                facts.opacity = values.front();
            const auto states = cardinals(state);
            // Above means _NET_WM_STATE lists _NET_WM_STATE_ABOVE.
            facts.above = std::ranges::find(states, m_atoms[NetWmStateAbove]) != states.end();
            const auto protocolList = cardinals(protocols);
            facts.takesDelete =
                std::ranges::find(protocolList, m_atoms[WmDeleteWindow]) != protocolList.end();
            result.push_back(std::move(facts));
        }
        return result;
    }

    // The ICCCM polite close that a client takes when it lists WM_DELETE_WINDOW.
    void sendDeleteWindow(std::uint32_t window) {
        // Goes to the window itself with an empty event mask, so only the client that selected on
        // it receives it. data[0] names the protocol and data[1] carries the timestamp.
        sendClientMessage(window, window, m_atoms[WmProtocols],
                          {m_atoms[WmDeleteWindow], XCB_CURRENT_TIME, 0, 0, 0}, XCB_EVENT_MASK_NO_EVENT);
    }

    // A close request through the window manager (source 2: a pager or tool).
    void sendNetCloseWindow(std::uint32_t window) {
        // Goes to the root with the substructure masks, where the window manager listens. data[0]
        // is the timestamp and data[1] is the source indication.
        sendClientMessage(m_root, window, m_atoms[NetCloseWindow], {XCB_CURRENT_TIME, 2, 0, 0, 0},
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }

  private:
    // Indexes both m_atoms and kAtomNames, so the enumerators must stay in the same order as the
    // names. AtomCount sizes both arrays.
    enum Atom {
        NetWmName,
        NetWmWindowOpacity,
        NetWmState,
        NetWmStateAbove,
        WmProtocols,
        WmDeleteWindow,
        NetFrameExtents,
        NetCloseWindow,
        AtomCount
    };
    static constexpr std::array<const char*, AtomCount> kAtomNames{
        "_NET_WM_NAME", "_NET_WM_WINDOW_OPACITY", "_NET_WM_STATE",      "_NET_WM_STATE_ABOVE",
        "WM_PROTOCOLS", "WM_DELETE_WINDOW",       "_NET_FRAME_EXTENTS", "_NET_CLOSE_WINDOW"};

    xcb_get_property_cookie_t property(std::uint32_t window, Atom atom, std::uint32_t length) {
        // Reads from offset 0 without deleting, accepting any property type.
        return xcb_get_property(m_c, 0, window, m_atoms[atom], XCB_GET_PROPERTY_TYPE_ANY, 0, length);
    }
    // A property that does not exist comes back with type NONE and is treated like a failed
    // request: both yield an empty reply.
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_cookie_t cookie) {
        XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(m_c, cookie, nullptr));
        return r && r->type != XCB_ATOM_NONE ? std::move(r) : nullptr;
    }
    // Only 32-bit properties are decoded, and 8- or 16-bit ones give an empty list. The value
    // length is in bytes, so 16 bytes of frame extents become four values.
    static std::vector<std::uint32_t> cardinals(const XReply<xcb_get_property_reply_t>& r) {
        if (!r || r->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        return {values, values + xcb_get_property_value_length(r.get()) / 4};
    }
    void sendClientMessage(std::uint32_t destination, std::uint32_t window, std::uint32_t type,
                           std::array<std::uint32_t, 5> data, std::uint32_t mask) {
        // Zero-initialised so the unused bytes of the event are zero.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::ranges::copy(data, event.data.data32);
        xcb_send_event(m_c, 0, destination, mask, reinterpret_cast<const char*>(&event));
        // Waits until the server has handled the send, so any wait the test starts afterwards
        // measures from a request already delivered.
        xcb_aux_sync();
    }
    // Replies arrive in request order, so the GetInputFocus reply arriving means every earlier
    // request has been processed. The reply itself is simply freed.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    // Owned connection, closed in the destructor.
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    // Interned atoms indexed by Atom. A slot stays XCB_ATOM_NONE when interning failed.
    std::array<xcb_atom_t, AtomCount> m_atoms{};
};

// Launches a fixture and reads its windows once they are all mapped.
std::vector<WindowFacts> launchAndRead(FixtureProcess& fixture, XServer& x,
                                       std::size_t expected = FixtureProcess::kWindowCount) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function and this
    // helper returns a value.
    EXPECT_TRUE(fixture.started()) << fixture.launchError();
    // Waits up to 15 s and may return fewer windows than expected.
    const auto windows = fixture.waitForWindows(expected, 15s);
    EXPECT_GE(windows.size(), expected) << "windows of pid " << fixture.pid() << " within 15 s";
    // Can still return fewer facts than windows, since facts drops any window whose geometry or
    // position cannot be read.
    return x.facts(windows);
}

// Returns the first window with exactly that name, or nullptr. The pointer points into the vector
// and is valid only while the vector lives.
const WindowFacts* named(const std::vector<WindowFacts>& windows, const std::string& name) {
    const auto it = std::ranges::find(windows, name, &WindowFacts::name);
    return it == windows.end() ? nullptr : &*it;
}

// Groups of two or more windows with the same frame.
std::vector<std::vector<WindowFacts>> identicalGroups(const std::vector<WindowFacts>& windows) {
    // Windows are grouped by exact frame equality, and the groups come out in Frame order.
    std::map<Frame, std::vector<WindowFacts>> byFrame;
    for (const auto& w : windows)
        byFrame[w.frame].push_back(w);
    std::vector<std::vector<WindowFacts>> groups;
    for (auto& [frame, members] : byFrame)
        if (members.size() > 1)
            groups.push_back(members);
    return groups;
}

class FixtureTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body when DISPLAY has no server.
    void SetUp() override { ASSERT_TRUE(x.connected()) << "no X server at DISPLAY"; }
    // Each test gets its own connection and atoms.
    XServer x;
};

TEST_F(FixtureTest, ShowsTheWindowsTheSelfTestLooksFor) {
    FixtureProcess fixture({"--origin", "900,500"});
    const auto windows = launchAndRead(fixture, x);
    ASSERT_GE(windows.size(), FixtureProcess::kWindowCount);

    const auto groups = identicalGroups(windows);
    // Exactly one set of identical frames among the fixture's windows, and it is a pair.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    const Frame twin = groups[0][0].frame;
    // The twins' frame must be 100x132 within 3 pixels either way.
    EXPECT_LE(std::abs(twin.width - 100), 3) << twin;
    EXPECT_LE(std::abs(twin.height - 132), 3) << twin;

    // Both twins are opaque normal windows and nothing else of the fixture
    // covers their centre, so the front twin is the suggestion there.
    const int centreX = twin.x + twin.width / 2;
    const int centreY = twin.y + twin.height / 2;
    for (const auto& w : windows) {
        const bool isTwin = w.frame == twin;
        // A window must contain the twins' centre exactly when it is one of the twins.
        EXPECT_EQ(isTwin, w.frame.contains(centreX, centreY)) << w.name << " at the twins' centre";
        if (isTwin) {
            // Exact equality holds because alpha() returns the literal 1.0 for a window with no
            // opacity property.
            EXPECT_EQ(w.alpha(), 1.0) << w.name;
            EXPECT_FALSE(w.above) << w.name;
        }
    }

    // Compares the optional with 0, which is false for a window without the property.
    EXPECT_TRUE(std::ranges::any_of(windows, [](const WindowFacts& w) { return w.opacity == 0u; }))
        << "a window with _NET_WM_WINDOW_OPACITY 0";
    EXPECT_TRUE(std::ranges::any_of(windows, [](const WindowFacts& w) {
        // The open interval excludes both the zero-opacity window and opaque ones: only opacity
        // values from 1 to about 429 million qualify.
        return w.alpha() > 0 && w.alpha() < 0.1;
    })) << "a window with alpha in (0, 0.1)";
    EXPECT_TRUE(std::ranges::any_of(windows, &WindowFacts::above)) << "a window with _NET_WM_STATE_ABOVE";

    const auto mainWindow = std::ranges::find_if(windows, [](const WindowFacts& w) {
        // The main window is recognised by its title, a width over 500, not being above and being
        // fully opaque.
        return !w.name.empty() && w.frame.width > 500 && !w.above && w.alpha() == 1.0;
    });
    ASSERT_NE(mainWindow, windows.end()) << "a titled, normal window wider than 500";
    EXPECT_TRUE(mainWindow->takesDelete) << "its close button: WM_DELETE_WINDOW in WM_PROTOCOLS";
}

TEST_F(FixtureTest, RunsFromItsBundleAsTheCurrentUser) {
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();

    // Reads the bundle at the path the fixture was launched from and checks its Info strings
    // exactly.
    const auto bundle = Bundle::open(FixtureProcess::bundlePath());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.kelpforge.Paneprobe.fixture");
    EXPECT_EQ(bundle->infoString("CFBundleName"), "PaneprobeFixture");
    EXPECT_EQ(bundle->infoString("CFBundleExecutable"), "PaneprobeFixture");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(bundle->infoString("CFBundleVersion"), "1");
    EXPECT_EQ(bundle->infoString("CFBundlePackageType"), "APPL");

    // The /proc exe link gives the executable's resolved path.
    const auto exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(fixture.pid()) + "/exe").string();
    EXPECT_TRUE(exe.ends_with("PaneprobeFixture.app/Contents/MacOS/PaneprobeFixture")) << exe;
    // Compared with the canonical bundle path because the exe link is already resolved.
    EXPECT_EQ(Bundle::enclosingApplication(exe),
              std::filesystem::canonical(FixtureProcess::bundlePath()).string());

    struct stat info {};
    // The owner of /proc/<pid> is the process's user, which must match the user running the test.
    ASSERT_EQ(::stat(("/proc/" + std::to_string(fixture.pid())).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
}

// Launches both fixtures before reading either, so they run at the same time.
TEST_F(FixtureTest, OriginPlacesEveryFrameExactly) {
    // Both origins that the self-test and the tour use, launched side by side.
    FixtureProcess tour({"--origin", "120,140"});
    // Uses the joined --origin=X,Y spelling while the other fixture uses the separate one, so both
    // forms are covered.
    FixtureProcess selfTest({"--origin=900,500"});
    const auto atTour = launchAndRead(tour, x);
    const auto atSelfTest = launchAndRead(selfTest, x);
    ASSERT_EQ(atTour.size(), atSelfTest.size());

    for (const auto& [windows, originX, originY] :
         {std::tuple{&atTour, 120, 140}, std::tuple{&atSelfTest, 900, 500}}) {
        ASSERT_FALSE(windows->empty());
        // The leftmost and topmost frames need not belong to the same window. Each one must sit
        // exactly on its coordinate of the origin.
        const auto left = std::ranges::min(*windows, {}, [](const WindowFacts& w) { return w.frame.x; });
        const auto top = std::ranges::min(*windows, {}, [](const WindowFacts& w) { return w.frame.y; });
        EXPECT_EQ(left.frame.x, originX) << left.name;
        EXPECT_EQ(top.frame.y, originY) << top.name;
    }
    for (const auto& w : atTour) {
        const WindowFacts* moved = named(atSelfTest, w.name);
        ASSERT_NE(moved, nullptr) << w.name;
        // The offset between the origins is 780 = 900 - 120 and 360 = 500 - 140. Every window must
        // move by exactly that much with its size unchanged.
        EXPECT_EQ(moved->frame, (Frame{w.frame.x + 780, w.frame.y + 360, w.frame.width, w.frame.height}))
            << w.name;
    }
}

TEST_F(FixtureTest, ExtraWindowsAddNoIdenticalPair) {
    FixtureProcess fixture({"--extra-windows", "25"});
    // Waits for the usual windows plus the 25 extra ones.
    const auto windows = launchAndRead(fixture, x, FixtureProcess::kWindowCount + 25);
    EXPECT_EQ(windows.size(), FixtureProcess::kWindowCount + 25);
    // The extra windows must leave the twins as the only identical pair.
    EXPECT_EQ(identicalGroups(windows).size(), 1u);
}

TEST_F(FixtureTest, RefusesBadArguments) {
    // Each argument list must make the fixture exit with status 2.
    const std::vector<std::vector<std::string>> cases{
        {"--origin", "abc"},         {"--origin", "1"}, {"--origin", "1,2,3"},
        {"--origin", "nan,4"},       {"--origin"},      {"--extra-windows", "-1"},
        {"--extra-windows", "1001"}, {"--bogus"},       {"stray"}};
    // All at once: each would otherwise wait for Qt to start.
    std::vector<std::unique_ptr<FixtureProcess>> fixtures;
    // Every fixture is started before any is waited on.
    for (const auto& arguments : cases)
        fixtures.push_back(std::make_unique<FixtureProcess>(arguments));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string text;
        for (const auto& a : cases[i])
            text += a + ' ';
        FixtureProcess& fixture = *fixtures[i];
        ASSERT_TRUE(fixture.started()) << fixture.launchError();
        ASSERT_TRUE(fixture.waitForExit(5s)) << text;
        const auto status = fixture.waitStatus();
        ASSERT_TRUE(status && WIFEXITED(*status)) << text;
        // Exit code 2 marks a refused command line.
        EXPECT_EQ(WEXITSTATUS(*status), 2) << text;
    }
}

// The four ways of asking the fixture to quit.
enum class PoliteRequest { DeleteMainWindow, DeleteUndecoratedWindow, NetCloseWindow, Sigterm };

struct QuitCase {
    PoliteRequest request;
    bool refuse;
};

// Builds test names such as "SigtermRefused".
std::string caseName(const ::testing::TestParamInfo<QuitCase>& info) {
    static const std::map<PoliteRequest, std::string> names{
        {PoliteRequest::DeleteMainWindow, "DeleteMainWindow"},
        {PoliteRequest::DeleteUndecoratedWindow, "DeleteUndecoratedWindow"},
        {PoliteRequest::NetCloseWindow, "NetCloseWindow"},
        {PoliteRequest::Sigterm, "Sigterm"}};
    // names.at throws for a request with no entry, so each new enumerator needs a name here.
    return names.at(info.param.request) + (info.param.refuse ? "Refused" : "Obeyed");
}

// Inherits FixtureTest, so each case gets the same X connection check in SetUp.
class FixtureQuitTest : public FixtureTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(FixtureQuitTest, PoliteRequest) {
    const auto [request, refuse] = GetParam();
    // With --refuse-quit the fixture is started so that it should ignore each polite request.
    FixtureProcess fixture(refuse ? std::vector<std::string>{"--refuse-quit"} : std::vector<std::string>{});
    const auto windows = launchAndRead(fixture, x);
    const WindowFacts* main = named(windows, "Paneprobe Fixture");
    const WindowFacts* twin = named(windows, "Twin B");
    // Both windows are needed, because which one receives the request depends on the case.
    ASSERT_TRUE(main && twin);

    switch (request) {
    case PoliteRequest::DeleteMainWindow:
        x.sendDeleteWindow(main->id);
        break;
    case PoliteRequest::DeleteUndecoratedWindow:
        x.sendDeleteWindow(twin->id);
        break;
    case PoliteRequest::NetCloseWindow:
        x.sendNetCloseWindow(main->id);
        break;
    case PoliteRequest::Sigterm:
        fixture.sendSignal(SIGTERM);
        break;
    }

    // When obeyed, the fixture must exit within 3 s with status 0.
    if (!refuse) {
        ASSERT_TRUE(fixture.waitForExit(3s)) << "quits promptly";
        const auto status = fixture.waitStatus();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        return;
    }
    // When refused, the fixture must still be running 2 s later with as many windows as before.
    // Only then is SIGKILL sent, and the kill must be what ends it.
    EXPECT_FALSE(fixture.waitForExit(2s)) << "still running 2 s after the request";
    EXPECT_EQ(fixture.windows().size(), windows.size()) << "and keeps its windows";
    fixture.sendSignal(SIGKILL);
    ASSERT_TRUE(fixture.waitForExit(3s)) << "a forced quit ends it";
    const auto status = fixture.waitStatus();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "status " << *status;
}

// Each of the four requests is run twice, once obeyed and once refused.
INSTANTIATE_TEST_SUITE_P(Fixture, FixtureQuitTest,
                         ::testing::Values(QuitCase{PoliteRequest::DeleteMainWindow, false},
                                           QuitCase{PoliteRequest::DeleteUndecoratedWindow, false},
                                           QuitCase{PoliteRequest::NetCloseWindow, false},
                                           QuitCase{PoliteRequest::Sigterm, false},
                                           QuitCase{PoliteRequest::DeleteMainWindow, true},
                                           QuitCase{PoliteRequest::DeleteUndecoratedWindow, true},
                                           QuitCase{PoliteRequest::NetCloseWindow, true},
                                           QuitCase{PoliteRequest::Sigterm, true}),
                         caseName);

} // namespace
} // namespace paneprobe::test
