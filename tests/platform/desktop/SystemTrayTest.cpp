// The tray host's colours, parsed and followed on a real X server: a host
// that starts, changes its colours and ends.
#include "platform/desktop/SystemTray.h"
#include "tests/support/XTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace paneprobe {
namespace {

// The cases fix the layout parseTrayColors reads: twelve values as four RGB triples in TrayColors'
// field order, each channel 16 bits wide. Anything past the twelfth value is dropped, and fewer
// than twelve gives no colours at all.
TEST(TrayColors, Parse) {
    const std::vector<std::uint32_t> twelve{0xffff, 0, 0, 0, 0xffff, 0, 0, 0, 0xffff, 0x8000, 0x8000, 0x8000};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> values;
        std::optional<TrayColors> expected;
    };
    const TrayColors colours{QColor::fromRgba64(0xffff, 0, 0), QColor::fromRgba64(0, 0xffff, 0),
                             QColor::fromRgba64(0, 0, 0xffff), QColor::fromRgba64(0x8000, 0x8000, 0x8000)};
    std::vector<std::uint32_t> extra = twelve;
    extra.push_back(7);
    std::vector<std::uint32_t> highBits = twelve;
    // Setting only the upper half makes the first value 0xabcdffff. The expected colour is still
    // pure red, so only the low 16 bits of each value may count.
    highBits[0] |= 0xabcd0000u;
    const Case cases[] = {
        {"twelve", twelve, colours},
        {"more are ignored", extra, colours},
        {"high bits are ignored", highBits, colours},
        {"eleven", std::vector<std::uint32_t>(twelve.begin(), twelve.end() - 1), std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Failures are tagged with the case's name, so a mismatch inside the loop says which row
        // broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseTrayColors(c.values), c.expected);
    }
}

// The members are built in declaration order: argc, name and argv come before the application,
// which keeps argc by reference. They must stay declared first so that they outlive it.
class SystemTrayTest : public ::testing::Test {
  protected:
    // Runs Qt's event loop until the predicate holds, checking it after each
    // report of the tray (and now and then, for a report that came early).
    bool pumpUntil(const std::function<bool()>& predicate) {
        // The ten-second deadline covers the whole wait. Each exec returns on the tray's change
        // signal or on the 100 ms tick, so the deadline and the predicate are checked at least
        // that often.
        QDeadlineTimer deadline(10000);
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&SystemTray::shared(), &SystemTray::changed, &loop, &QEventLoop::quit);
        tick.start(100);
        while (!predicate()) {
            if (deadline.hasExpired())
                return false;
            loop.exec();
        }
        return true;
    }

    // The property's twelve 32-bit CARDINALs are replaced whole. The sync makes the server apply
    // them before the caller starts pumping for the tray's reaction.
    void setColours(xcb_window_t window, const std::array<std::uint32_t, 12>& values) {
        xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, window, x.atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, values.data());
        x.sync();
    }

    // A host as the system tray spec starts one: a window that owns the
    // selection, announced to the root with a MANAGER message.
    xcb_window_t startHost(const std::optional<std::array<std::uint32_t, 12>>& colours) {
        xcb_connection_t* c = x.connection();
        // The window is 1x1, input-only and never mapped: owning the selection is all a host needs
        // here.
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, 0, window, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (colours)
            setColours(window, *colours);
        const xcb_atom_t selection = x.atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = x.root();
        message.type = x.atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = window;
        // Propagation is off, and the event goes to the root with the StructureNotify mask, so
        // clients watching the root's structure events receive the MANAGER announcement.
        xcb_send_event(c, 0, x.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        x.sync();
        return window;
    }

    int argc = 1;
    char name[16] = "platform_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    test::XTestClient x;
};

TEST_F(SystemTrayTest, FollowsAHostThatStartsChangesItsColoursAndEnds) {
    SystemTray& tray = SystemTray::shared();
    EXPECT_FALSE(tray.hasHost());
    EXPECT_FALSE(tray.colors());

    // The unlisted nine values are zero-filled, so the first triple is red and the rest black. A
    // 16-bit 0xffff channel compares equal to 8-bit 255.
    const xcb_window_t host = startHost(std::array<std::uint32_t, 12>{0xffff, 0, 0});
    ASSERT_TRUE(pumpUntil([&] { return tray.hasHost(); }));
    ASSERT_TRUE(tray.colors());
    EXPECT_EQ(tray.colors()->foreground, QColor(255, 0, 0));

    // The new first triple is green, and the predicate waits for the foreground to follow it.
    setColours(host, {0, 0xffff, 0});
    EXPECT_TRUE(pumpUntil([&] { return tray.colors() && tray.colors()->foreground == QColor(0, 255, 0); }));

    // Removing only the property takes the colours away while the window still owns the selection,
    // so the host stays.
    xcb_delete_property(x.connection(), host, x.atom("_NET_SYSTEM_TRAY_COLORS"));
    x.sync();
    EXPECT_TRUE(pumpUntil([&] { return !tray.colors(); }));
    EXPECT_TRUE(tray.hasHost());

    // A destroyed window loses its selection ownership, which is what ends the host.
    xcb_destroy_window(x.connection(), host);
    x.sync();
    EXPECT_TRUE(pumpUntil([&] { return !tray.hasHost(); }));

    // A host without colours.
    startHost(std::nullopt);
    EXPECT_TRUE(pumpUntil([&] { return tray.hasHost(); }));
    EXPECT_FALSE(tray.colors());
}

} // namespace
} // namespace paneprobe
