/*
 * Tests the global hot key. HotKeyCenter registers a HotKeySpec; XGrabs grabs it on the root
 * window for each lock-key combination and dispatches matching X key events to the center's
 * action. XKeyboard maps key codes, keysyms and modifier masks. The live tests run in the private
 * X session. A separate client holds input focus, so keys no grab takes never reach us. xdotool
 * types the keys, and a sentinel key grabbed on Qt's connection marks the moment every earlier
 * press has been handled. HotKeyCenter::shared is one object across tests, so the fixture
 * unregisters and clears the action around each test. Other tests feed hand-made events to
 * XGrabs::dispatch, and table tests check how recorded key events and Qt key events become specs
 * and display strings.
 */
#include "app/services/HotKeyCenter.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XGrabs.h"
#include "platform/x11/XKeyboard.h"
#include "tests/support/XTestClient.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QProcess>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>
#include <xcb/xcb_keysyms.h>

#include <memory>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

// A key event in the larger buffer every X event arrives in (the generic
// event carries a full sequence number after the 32 bytes).
xcb_generic_event_t asGeneric(const xcb_key_press_event_t& key) {
    // Zero-initialised, so the bytes past the key event, such as the full sequence number, are 0.
    xcb_generic_event_t event{};
    static_assert(sizeof key <= sizeof event);
    std::memcpy(&event, &key, sizeof key);
    return event;
}

// The spec's own modifier masks, given short names for the tables below.
constexpr std::uint32_t cmd = HotKeySpec::commandMask;
constexpr std::uint32_t shift = HotKeySpec::shiftMask;
constexpr std::uint32_t option = HotKeySpec::optionMask;
constexpr std::uint32_t control = HotKeySpec::controlMask;

// The standard shortcut ⌃⌥⌘W as xdotool names its keys (⌃ Super, ⌥ Alt, ⌘ Ctrl).
constexpr const char* standardKeys = "super+alt+ctrl+w";

// Returns the first key code the server maps to the keysym, or 0 when the keysym is on no key.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    XReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    xcb_key_symbols_free(symbols);
    return codes ? codes.get()[0] : 0;
}

// ---- Registration and delivery, in the private X session ------------------

// Ctrl+Alt+slash, grabbed by the test itself on Qt's connection and pressed
// after the keys under test. Its filter sees the X events in order, so once
// it has counted the press every earlier press has been handled and its
// action queued. (Ctrl+Alt with a function key would switch the virtual
// terminal and never arrive.)
class SentinelKey final : public QAbstractNativeEventFilter {
  public:
    static SentinelKey& shared() {
        static auto* sentinel = new SentinelKey; // never destroyed, like the filter it is
        return *sentinel;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The high bit of response_type marks events sent with SendEvent. Masking it off makes
        // those presses count too.
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Only the low byte of the state holds modifiers, so button bits are dropped. The press
        // counts only with exactly Control and Alt, with no lock bits set.
        if (key->detail != keycode_ || (key->state & 0xFF) != modifiers)
            return false;
        ++presses;
        // Returning true consumes the event, so Qt does not pass it on.
        return true;
    }

    int presses = 0;

  private:
    // Control plus Mod1, the Alt modifier.
    static constexpr std::uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

    SentinelKey() {
        xcb_connection_t* c = XGrabs::connection();
        keycode_ = keycodeOf(c, XK_slash);
        // The grab goes on the first screen's root window, so the key is caught whichever window
        // has focus.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // A checked grab waits for the server's answer, so a failed grab shows up here and not
        // later.
        XReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, modifiers, keycode_, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC)));
        EXPECT_FALSE(error) << "the sentinel key cannot be grabbed";
        // Installed on the application, the filter sees every native event Qt's connection
        // receives, in order.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    xcb_keycode_t keycode_ = 0;
};

class HotKeyCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A null connection means Qt is not running on the xcb platform.
        ASSERT_NE(XGrabs::connection(), nullptr) << "the tests need Qt on the xcb platform";
        // Created on first use, so the sentinel grab exists before any test presses a key.
        SentinelKey::shared();
        // Keys that no grab takes go to this other client's focused window,
        // never to us.
        focusClient_ = std::make_unique<test::XTestClient>();
        ASSERT_TRUE(focusClient_->ok());
        const xcb_window_t window = focusClient_->create(test::TestWindowSpec{});
        ASSERT_NE(window, XCB_WINDOW_NONE);
        // The sync makes sure focus has moved before the first key is typed.
        xcb_set_input_focus(focusClient_->connection(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        focusClient_->sync();
        // Unregistering first drops any registration left by a test that failed partway.
        center().unregister();
        // The action counts runs in actions_. It captures this, so TearDown clears it before the
        // fixture is destroyed.
        center().action = [this] { ++actions_; };
    }

    void TearDown() override {
        center().unregister();
        center().action = nullptr;
    }

    static HotKeyCenter& center() { return HotKeyCenter::shared(); }

    // Runs xdotool with the arguments, then presses the sentinel and returns
    // once every action queued before it has run.
    void xdotool(const QStringList& arguments) {
        const int before = SentinelKey::shared().presses;
        // The sentinel is typed in the same xdotool call, so it always arrives after the keys
        // under test. execute returns the exit code, which must be 0.
        ASSERT_EQ(QProcess::execute("xdotool", arguments + QStringList{"key", "ctrl+alt+slash"}), 0);
        QDeadlineTimer deadline(10000);
        // Waits up to 10 seconds, processing events for at most 50 ms per round.
        while (SentinelKey::shared().presses == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GT(SentinelKey::shared().presses, before) << "the sentinel key never came through";
        // Two more rounds of event processing let actions posted while handling those presses run
        // before the caller counts them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void press(const char* keys) { xdotool({"key", keys}); }

    // Whether a separate client can grab the standard shortcut with every
    // lock combination, i.e. we hold none of them. Releases what it grabbed.
    static bool othersCanGrabStandard() {
        test::XTestClient other;
        xcb_connection_t* c = other.connection();
        const xcb_keycode_t w = keycodeOf(c, XK_w);
        // Control, Alt and Super with W is the standard shortcut's X mask, as
        // ModifierMaskAndLockVariants confirms.
        const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
        bool all = true;
        // No lock, Caps Lock, Num Lock, and both together.
        for (int lock :
             {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}) {
            XReply<xcb_generic_error_t> error(xcb_request_check(
                c, xcb_grab_key_checked(c, 1, other.root(), static_cast<std::uint16_t>(mods | lock), w,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
            // X refuses a key grab another client already holds, so any error means that
            // combination is still held.
            all = all && !error;
        }
        return all;
    }

    std::unique_ptr<test::XTestClient> focusClient_;
    int actions_ = 0;
};

// The lock keys change the modifier state; the grab must not depend on them.
class HotKeyLockTest : public HotKeyCenterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HotKeyLockTest, PressRunsTheActionOnce) {
    center().register_(HotKeySpec::standard());
    ASSERT_EQ(center().lastError(), 0);
    ASSERT_TRUE(center().isRegistered());
    const QString lock = GetParam();
    // With a lock key, it is typed before and after the shortcut. The lock is on while the
    // shortcut is pressed and off again afterwards, leaving the keyboard as the next test expects.
    if (lock.isEmpty())
        press(standardKeys);
    else
        xdotool({"key", lock, standardKeys, lock});
    // Exactly once: the grabs cover every lock state, but only one of them matches a press.
    EXPECT_EQ(actions_, 1);
}

// The empty string means no lock key.
INSTANTIATE_TEST_SUITE_P(Locks, HotKeyLockTest, ::testing::Values("", "Caps_Lock", "Num_Lock"));

TEST_F(HotKeyCenterTest, OtherModifiersOrKeysDoNotFire) {
    center().register_(HotKeySpec::standard());
    // Missing Super, extra Shift and a different key: none of these matches the grab exactly.
    press("alt+ctrl+w");
    press("super+alt+ctrl+shift+w");
    press("super+alt+ctrl+q");
    EXPECT_EQ(actions_, 0);
}

TEST_F(HotKeyCenterTest, RegisteringTwiceKeepsOneRegistration) {
    center().register_(HotKeySpec::standard());
    // A second registration of the same spec must not leave two sets of grabs. One press still
    // gives one action, and after unregistering none of the grabs is held.
    center().register_(HotKeySpec::standard());
    ASSERT_EQ(center().lastError(), 0);
    press(standardKeys);
    EXPECT_EQ(actions_, 1);
    center().unregister();
    EXPECT_FALSE(center().isRegistered());
    EXPECT_TRUE(othersCanGrabStandard());
}

TEST_F(HotKeyCenterTest, RegisteringAnotherSpecReplacesTheFirst) {
    center().register_(HotKeySpec::standard());
    // The new spec replaces the W grabs: W no longer fires and other clients can grab it.
    center().register_(HotKeySpec{12, control | option | cmd, "⌃⌥⌘Q"});
    press(standardKeys);
    EXPECT_EQ(actions_, 0);
    press("super+alt+ctrl+q");
    EXPECT_EQ(actions_, 1);
    EXPECT_TRUE(othersCanGrabStandard());
}

// Unregistering, and registering without a spec, stop delivery; the latter
// keeps the status of the last registration.
TEST_F(HotKeyCenterTest, UnregisterStopsDelivery) {
    center().register_(HotKeySpec::standard());
    center().unregister();
    EXPECT_FALSE(center().isRegistered());
    press(standardKeys);
    EXPECT_EQ(actions_, 0);
    EXPECT_TRUE(othersCanGrabStandard());

    center().register_(HotKeySpec::standard());
    // Registering nothing acts as unregistering.
    center().register_(std::nullopt);
    EXPECT_FALSE(center().isRegistered());
    press(standardKeys);
    EXPECT_EQ(actions_, 0);

    // A key code with no key fails with hotKeyInvalid. Registering nothing afterwards leaves that
    // error in place.
    center().register_(HotKeySpec{0x7F, cmd, "⌘?"});
    ASSERT_EQ(center().lastError(), XGrabs::hotKeyInvalid);
    center().register_(std::nullopt);
    EXPECT_EQ(center().lastError(), XGrabs::hotKeyInvalid);
}

// Made-up key events of the standard shortcut's key, as Qt's connection
// would hand them over.
struct KeyStep {
    std::uint8_t type; // XCB_KEY_PRESS or XCB_KEY_RELEASE
    std::uint16_t state;
    xcb_timestamp_t time;
};

struct DispatchCase {
    const char* name;
    std::vector<KeyStep> steps;
    int presses;
};

TEST_F(HotKeyCenterTest, KeyRepeatAndModifierStateInDispatch) {
    constexpr std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    constexpr std::uint8_t P = XCB_KEY_PRESS;
    constexpr std::uint8_t R = XCB_KEY_RELEASE;
    // Worked cases. With detectable repeat, the presses at 50 and 60 come while the key is held
    // and are ignored; the release at 70 ends the hold, so the press at 80 counts, giving 2. With
    // plain repeat, each release and press sharing a time (50, 60) is one repeat, so only the
    // press at 10 counts. Lock bits are ignored. An extra Shift or a missing Super does not fire.
    const std::vector<DispatchCase> cases{
        {"press and release", {{P, mods, 10}, {R, mods, 20}}, 1},
        {"two presses", {{P, mods, 10}, {R, mods, 20}, {P, mods, 30}, {R, 0, 40}}, 2},
        // Detectable repeat: presses without releases while held.
        {"held with detectable repeat",
         {{P, mods, 10}, {P, mods, 50}, {P, mods, 60}, {R, mods, 70}, {P, mods, 80}},
         2},
        // Plain repeat: a release and a press with the same time.
        {"held with plain repeat",
         {{P, mods, 10}, {R, mods, 50}, {P, mods, 50}, {R, mods, 60}, {P, mods, 60}},
         1},
        {"Caps Lock and Num Lock on", {{P, mods | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, 10}}, 1},
        {"Shift too", {{P, mods | XCB_MOD_MASK_SHIFT, 10}}, 0},
        {"without Super", {{P, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 10}}, 0},
    };
    const xcb_keycode_t w = keycodeOf(XGrabs::connection(), XK_w);
    for (const auto& c : cases) {
        // A fresh registration forgets what the last case held.
        center().register_(HotKeySpec::standard());
        ASSERT_EQ(center().lastError(), 0);
        // Reset per case, so each case's count stands alone.
        actions_ = 0;
        for (const auto& step : c.steps) {
            xcb_key_press_event_t event{};
            event.response_type = step.type;
            event.detail = w;
            event.state = step.state;
            event.time = step.time;
            // Fed as if it came from Qt's connection. The action is queued, not run here.
            XGrabs::dispatch(asGeneric(event));
        }
        // Runs the actions the dispatched presses queued.
        QCoreApplication::processEvents();
        EXPECT_EQ(actions_, c.presses) << c.name;
    }
    // Other keys are left to Qt.
    xcb_key_press_event_t other{};
    other.response_type = XCB_KEY_PRESS;
    other.detail = keycodeOf(XGrabs::connection(), XK_q);
    other.state = mods;
    // A Q with the same modifiers is not grabbed, so dispatch declines it and Qt receives it.
    EXPECT_FALSE(XGrabs::dispatch(asGeneric(other)));
}

TEST_F(HotKeyCenterTest, KeyCodeWithoutKeyIsInvalid) {
    center().register_(HotKeySpec{0x7F, cmd, "⌘?"});
    EXPECT_EQ(center().lastError(), XGrabs::hotKeyInvalid);
    EXPECT_FALSE(center().isRegistered());
}

// Another client holding any one of the lock combinations makes the whole
// registration fail, and none of our grabs stays behind.
class HotKeyConflictTest : public HotKeyCenterTest, public ::testing::WithParamInterface<std::uint16_t> {};

// The parameter adds one lock combination to the other client's grab, so each combination is tried
// as the conflicting one.
TEST_P(HotKeyConflictTest, AnotherClientsGrabIsReportedInLastError) {
    {
        // The other client lives only in this block, so its grab ends when the block closes.
        test::XTestClient other;
        xcb_connection_t* c = other.connection();
        const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | GetParam();
        XReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, other.root(), mods, keycodeOf(c, XK_w),
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        ASSERT_FALSE(error);

        center().register_(HotKeySpec::standard());
        // A conflict on any one combination fails the whole registration with hotKeyExists.
        EXPECT_EQ(center().lastError(), XGrabs::hotKeyExists);
        EXPECT_FALSE(center().isRegistered());
    }
    // The other client is gone with its grab.
    EXPECT_TRUE(othersCanGrabStandard());
    // Once the other client is gone, the same registration succeeds and delivers.
    center().register_(HotKeySpec::standard());
    EXPECT_EQ(center().lastError(), 0);
    press(standardKeys);
    EXPECT_EQ(actions_, 1);
}

// 0 means no lock bit.
INSTANTIATE_TEST_SUITE_P(LockCombinations, HotKeyConflictTest,
                         ::testing::Values(0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));

// ---- Recording: spec(from:), display and key names ------------------------

KeyEvent keyEvent(std::uint32_t code, ModifierFlags flags, std::optional<std::string> characters) {
    return KeyEvent{code, flags, std::move(characters)};
}

struct SpecCase {
    const char* name;
    KeyEvent event;
    std::optional<HotKeySpec> expected;
};

// Any one of Control, Option or Command makes a spec, and Shift alone or no modifier makes none.
// Caps Lock and keypad flags are dropped, so Command with Caps Lock gives Command only. The
// display is modifier glyphs followed by the key name, and "?" when there are no characters and
// the key code has no name.
TEST(HotKeySpecFromEvent, Table) {
    using F = ModifierFlag;
    const std::vector<SpecCase> cases{
        {"Shift-A alone", keyEvent(0, F::shift, "a"), std::nullopt},
        {"A alone", keyEvent(0, {}, "a"), std::nullopt},
        {"Caps Lock and keypad flags alone", keyEvent(0x52, F::capsLock | F::numericPad, "0"), std::nullopt},
        {"Control-Shift-A", keyEvent(0, F::control | F::shift, "a"), HotKeySpec{0, 0x1200, "⌃⇧A"}},
        {"Option-Command-Space", keyEvent(49, F::option | F::command, " "), HotKeySpec{49, 0x900, "⌥⌘Space"}},
        {"Control-F5", keyEvent(96, F::control, std::nullopt), HotKeySpec{96, 0x1000, "⌃F5"}},
        {"the standard shortcut", keyEvent(13, F::control | F::option | F::command, "w"),
         HotKeySpec::standard()},
        {"Shift-Command-W", keyEvent(13, F::shift | F::command, "w"), HotKeySpec{13, cmd | shift, "⇧⌘W"}},
        {"Option-Shift-W", keyEvent(13, F::option | F::shift, "w"), HotKeySpec{13, option | shift, "⌥⇧W"}},
        {"every modifier", keyEvent(13, F::control | F::option | F::shift | F::command, "w"),
         HotKeySpec{13, 0x1B00, "⌃⌥⇧⌘W"}},
        {"Command with Caps Lock", keyEvent(13, F::command | F::capsLock, "w"), HotKeySpec{13, cmd, "⌘W"}},
        {"no characters, no name", keyEvent(115, F::command, std::nullopt), HotKeySpec{115, cmd, "⌘?"}},
        {"empty characters", keyEvent(115, F::option, ""), HotKeySpec{115, option, "⌥?"}},
    };
    for (const auto& c : cases) {
        const auto spec = HotKeyCenter::spec(c.event);
        EXPECT_EQ(spec.has_value(), c.expected.has_value()) << c.name;
        if (spec && c.expected) {
            EXPECT_EQ(spec->keyCode, c.expected->keyCode) << c.name;
            EXPECT_EQ(spec->modifiers, c.expected->modifiers) << c.name;
            EXPECT_EQ(spec->display, c.expected->display) << c.name;
        }
    }
}

TEST(HotKeyDisplay, GlyphsInFixedOrderThenKeyName) {
    using F = ModifierFlag;
    const KeyEvent w = keyEvent(13, F::command, "w");
    // The glyphs come out as ⌃⌥⇧⌘ whatever order the flags are given in.
    EXPECT_EQ(HotKeyCenter::display(w, F::command | F::shift | F::option | F::control), "⌃⌥⇧⌘W");
    // The flags given count, not the event's own.
    EXPECT_EQ(HotKeyCenter::display(w, {}), "W");
    // Key code 36 has a name in the table, so "↩" is shown and "\r" is ignored.
    EXPECT_EQ(HotKeyCenter::display(keyEvent(36, {}, "\r"), F::shift), "⇧↩");
}

TEST(HotKeyKeyName, TableAndFallback) {
    // Each listed key code gives its fixed name whatever characters come with it.
    const std::vector<std::pair<std::uint32_t, const char*>> names{
        {49, "Space"}, {36, "↩"},  {48, "⇥"},   {53, "⎋"},   {51, "⌫"},    {123, "←"},   {124, "→"},
        {126, "↑"},    {125, "↓"}, {122, "F1"}, {120, "F2"}, {99, "F3"},   {118, "F4"},  {96, "F5"},
        {97, "F6"},    {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(HotKeyCenter::keyName(code, "x"), name) << code;

    // Key code 13 has no fixed name, so the characters are upper-cased. "ß" becomes "SS", and
    // empty stays empty.
    const std::vector<std::pair<const char*, const char*>> fallbacks{
        {"w", "W"}, {"é", "É"}, {"ß", "SS"}, {"1", "1"}, {"?", "?"}, {"", ""},
    };
    for (const auto& [fallback, expected] : fallbacks)
        EXPECT_EQ(HotKeyCenter::keyName(13, fallback), expected) << fallback;
}

// ---- Qt key events as the recorder receives them --------------------------

struct QtKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    xcb_keysym_t scanKeysym; // the key pressed on the X keyboard; 0: none (offscreen)
    std::optional<HotKeySpec> expected;
};

TEST(HotKeySpecFromQtEvent, Table) {
    ASSERT_NE(XGrabs::connection(), nullptr);
    // Qt Control becomes command, Meta becomes control, and Alt becomes option, so these three
    // together make the standard shortcut.
    const Qt::KeyboardModifiers standard = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Where an X key is given, the key code comes from it. That is why Shift-1 is key code 18
    // while its name comes from Qt's "!". Keypad Home with Num Lock off gets the key code but no
    // name, hence "?". Without an X key the Qt key is used, and Ü, which has no key code, gives no
    // spec.
    const std::vector<QtKeyCase> cases{
        {"standard, from the X key", Qt::Key_W, standard, XK_w, HotKeySpec::standard()},
        {"standard, Qt key only", Qt::Key_W, standard, 0, HotKeySpec::standard()},
        {"Shift-1 is the 1 key", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, XK_1,
         HotKeySpec{18, cmd | shift, "⇧⌘!"}},
        {"Meta is control", Qt::Key_F5, Qt::MetaModifier, 0, HotKeySpec{96, control, "⌃F5"}},
        {"Alt is option", Qt::Key_Space, Qt::AltModifier | Qt::ControlModifier, XK_space,
         HotKeySpec{49, 0x900, "⌥⌘Space"}},
        {"keypad 7", Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier, 0, HotKeySpec{0x59, cmd, "⌘7"}},
        {"keypad Home with Num Lock off", Qt::Key_Home, Qt::ControlModifier | Qt::KeypadModifier, XK_KP_Home,
         HotKeySpec{0x59, cmd, "⌘?"}},
        {"Shift-A alone", Qt::Key_A, Qt::ShiftModifier, XK_a, std::nullopt},
        {"a key without a key code", Qt::Key_Udiaeresis, Qt::ControlModifier, 0, std::nullopt},
    };
    xcb_connection_t* c = XGrabs::connection();
    for (const auto& k : cases) {
        // The scan code is the real X key code on this server, or 0 when the case has no X key.
        const quint32 scanCode = k.scanKeysym ? keycodeOf(c, k.scanKeysym) : 0;
        // A keysym missing from the server's keymap stops the case, instead of quietly testing the
        // path without a scan code.
        ASSERT_TRUE(k.scanKeysym == 0 || scanCode != 0) << k.name;
        // The keysym goes in as Qt's native virtual key, beside the native scan code.
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, scanCode, k.scanKeysym, 0);
        const auto spec = HotKeyCenter::spec(event);
        EXPECT_EQ(spec.has_value(), k.expected.has_value()) << k.name;
        if (spec && k.expected) {
            EXPECT_EQ(spec->keyCode, k.expected->keyCode) << k.name;
            EXPECT_EQ(spec->modifiers, k.expected->modifiers) << k.name;
            EXPECT_EQ(spec->display, k.expected->display) << k.name;
        }
    }
}

// Every key code of the table goes to a keysym and back.
TEST(XKeyboardTable, KeyCodesRoundTripThroughKeysyms) {
    // Codes without a keysym are skipped. Every other code must map back to itself.
    for (std::uint32_t code = 0; code < 128; ++code) {
        if (auto keysym = XKeyboard::keysym(code)) {
            EXPECT_EQ(XKeyboard::keyCode(*keysym), code) << code;
        }
    }
    EXPECT_EQ(XKeyboard::keyCode(XK_W), 13u);
    EXPECT_EQ(XKeyboard::keyCode(XK_KP_Home), 0x59u);
    // Ü has no key code in the table.
    EXPECT_EQ(XKeyboard::keyCode(XK_udiaeresis), std::nullopt);
}

// The named key codes sit where their keys' symbols are.
TEST(XKeyboardTable, NamedKeyCodesCarryTheirSymbols) {
    namespace Key = XKeyboard::VirtualKey;
    const struct {
        std::uint32_t code;
        std::uint32_t keysym;
    } cases[] = {
        {Key::returnKey, XK_Return}, {Key::period, XK_period},        {Key::tab, XK_Tab},
        {Key::escape, XK_Escape},    {Key::keypadEnter, XK_KP_Enter}, {Key::leftArrow, XK_Left},
        {Key::rightArrow, XK_Right}, {Key::downArrow, XK_Down},       {Key::upArrow, XK_Up},
    };
    for (const auto& k : cases) {
        // Each named key code must give exactly its key's symbol.
        EXPECT_EQ(XKeyboard::keysym(k.code), k.keysym) << k.code;
    }
}

TEST(XKeyboardTable, ModifierMaskAndLockVariants) {
    // The command flag maps to X Control, so Shift with Command gives Shift with Control.
    EXPECT_EQ(XKeyboard::modifierMask(HotKeySpec::standard().modifiers),
              XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    EXPECT_EQ(XKeyboard::modifierMask(shift | cmd), XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL);
    // 0x1 yields an empty mask.
    EXPECT_EQ(XKeyboard::modifierMask(0x1), 0);

    const std::uint16_t m = XCB_MOD_MASK_CONTROL;
    // The base mask is combined with each subset of the lock masks: four variants for two locks.
    EXPECT_EQ(XGrabs::lockVariants(m, {XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2}),
              (std::vector<std::uint16_t>{m, m | XCB_MOD_MASK_LOCK, m | XCB_MOD_MASK_2,
                                          m | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}));
    // Without a Num Lock modifier there are two, not repeats.
    EXPECT_EQ(XGrabs::lockVariants(m, {XCB_MOD_MASK_LOCK, 0}),
              (std::vector<std::uint16_t>{m, m | XCB_MOD_MASK_LOCK}));
}

} // namespace
} // namespace paneprobe
