// The program's main window opened by its controller on a 1,024 × 600 screen
// (the X session of this test has one), under the session's window manager:
// new or restored from a frame saved larger than the screen, it lies inside
// the screen with its frame, and the window manager is told its least size.
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "platform/QtUserDefaults.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/XConnection.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XTestClient.h"
#include "tests/support/gui/ControllerSupport.h"
#include "tests/support/gui/OverlayProbe.h"
#include "tests/support/gui/ViewSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <ostream>

namespace paneprobe {
namespace {

using test::pumpUntil;
using test::xdotool;

constexpr const char* kSuite = "main-window-fit";

// The window's WM_NORMAL_HINTS minimum size; none when it sets no minimum.
std::optional<QSize> minimumSizeHint(test::XTestClient& x, xcb_window_t window) {
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.connection(),
        xcb_get_property(x.connection(), 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 7 * 4)
        return std::nullopt;
    const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    constexpr std::uint32_t programMinimumSize = 1u << 4;
    if (!(hints[0] & programMinimumSize))
        return std::nullopt;
    return QSize(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
}

QSize clientSize(test::XTestClient& x, xcb_window_t window) {
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x.connection(), xcb_get_geometry(x.connection(), window), nullptr));
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

// The frame the window manager put around the window, in root coordinates.
std::optional<QRect> managedFrame(xcb_window_t window) {
    for (const ClientWindow& client : X11Clients::managedClientWindows()) {
        if (client.window == window && client.isOnScreen)
            return QRect(static_cast<int>(client.frame.minX()), static_cast<int>(client.frame.minY()),
                         static_cast<int>(client.frame.width()), static_cast<int>(client.frame.height()));
    }
    return std::nullopt;
}

struct Start {
    const char* name;
    // A frame saved on a larger screen, far larger than this one and
    // reaching past its bottom right corner.
    std::optional<QRect> saved;
};

void PrintTo(const Start& start, std::ostream* out) {
    *out << start.name;
}

class MainWindowFitTest : public ::testing::TestWithParam<Start> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen->geometry().width() <= 1024 && screen->geometry().height() <= 600)
            << "the session's screen is too large";
        available = screen->availableGeometry();
        environment.set("PANEPROBE_DEFAULTS_SUITE", kSuite);
        QtUserDefaults::standard()->removeObject(MainWindow::frameAutosaveName);
    }

    void TearDown() override {
        test::terminateController(controller);
        QtUserDefaults::removePersistentDomain(kSuite);
        QtUserDefaults::standard()->removeObject(MainWindow::frameAutosaveName);
        pumpUntil([] { return true; });
    }

    void launch() {
        controller = test::launchController();
        ASSERT_NE(controller->mainWindow(), nullptr);
        window = static_cast<xcb_window_t>(controller->mainWindow()->winId());
    }

    test::XTestClient x;
    test::ScopedEnvironment environment;
    QRect available;
    std::unique_ptr<AppController> controller;
    xcb_window_t window = XCB_WINDOW_NONE;
};

TEST_P(MainWindowFitTest, TheWindowLiesInsideTheScreenAndKeepsItsLeastSize) {
    if (const auto saved = GetParam().saved) {
        auto app = test::makeAppModel();
        MainWindow earlier(*app, QtUserDefaults::standard());
        earlier.setGeometry(*saved);
        earlier.saveFrame();
    }
    launch();
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // Framed, and settled inside the screen's available area.
    std::optional<QRect> frame;
    const bool inside = pumpUntil([&] {
        frame = managedFrame(window);
        return frame && frame->size() != clientSize(x, window) && available.contains(*frame);
    });
    ASSERT_TRUE(frame) << "the main window was never framed";
    EXPECT_TRUE(inside) << "frame " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
                        << frame->height() << " on a screen of " << available.width() << "x"
                        << available.height();

    // The window manager knows the least size: 860 × 560 where the screen has room.
    const QSize frameExtra = frame->size() - clientSize(x, window);
    const QSize least = MainWindow::minimumContentSize.boundedTo(available.size() - frameExtra);
    EXPECT_EQ(least, MainWindow::minimumContentSize) << "this screen has room for the least size";
    const auto hinted = minimumSizeHint(x, window);
    ASSERT_TRUE(hinted) << "no minimum size";
    EXPECT_GE(hinted->width(), least.width()) << hinted->width() << "x" << hinted->height();
    EXPECT_GE(hinted->height(), least.height()) << hinted->width() << "x" << hinted->height();

    // A smaller size asked of the window manager stops at that least size.
    const QSize before = clientSize(x, window);
    ASSERT_EQ(xdotool({"windowsize", QString::number(window), "700", "320"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return clientSize(x, window) != before; }))
        << "the window manager did not resize the window at all";
    const QSize after = clientSize(x, window);
    EXPECT_GE(after.width(), least.width()) << after.width() << "x" << after.height();
    EXPECT_GE(after.height(), least.height()) << after.width() << "x" << after.height();
}

INSTANTIATE_TEST_SUITE_P(Starts, MainWindowFitTest,
                         ::testing::Values(Start{"FirstLaunch", std::nullopt},
                                           Start{"SavedLargerThanTheScreen", QRect(400, 300, 1500, 950)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace paneprobe
