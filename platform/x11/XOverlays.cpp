#include "platform/x11/XOverlays.h"

#include "platform/x11/HeldInput.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XGrabs.h"
#include "platform/x11/XKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <xcb/randr.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace paneprobe::XOverlays {

namespace {

// The cursor font's crosshair glyph and its mask.
constexpr std::uint16_t kCrosshairGlyph = 34;

constexpr std::uint32_t kShieldEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                        XCB_EVENT_MASK_KEY_RELEASE;
constexpr std::uint16_t kButtonMasks =
    XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;

class OverlayFilter final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

struct State {
    std::map<xcb_window_t, ShieldHandler> shields;
    std::map<int, std::function<void()>> screenHandlers;
    int nextToken = 1;
    OverlayFilter filter;
    QPointer<QCoreApplication> filteredApp;
    // Per connection: a QApplication made again (tests) brings a new one.
    xcb_connection_t* resourcesOf = nullptr;
    xcb_cursor_t crosshair = XCB_NONE;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols;
    // Buttons and keycodes pressed on a shield and not released since.
    HeldInput held;
    // The grabs releaseInput() kept on the root window until the held
    // buttons and keys come up.
    Grabs lingering;
};

// Never destroyed: the filter must not outlive Qt's dispatcher at exit.
State& state() {
    static State* s = new State;
    return *s;
}

xcb_connection_t* qtConnection() {
    xcb_connection_t* c = XGrabs::connection();
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

void resetResourcesIfNeeded(xcb_connection_t* c) {
    State& s = state();
    if (s.resourcesOf == c) {
        return;
    }
    s.resourcesOf = c;
    s.crosshair = XCB_NONE;
    s.keySymbols.reset();
    s.shields.clear();
    s.held.clear();
    s.lingering = {};
}

void ensureFilter() {
    State& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s.filteredApp == app) {
        return;
    }
    app->installNativeEventFilter(&s.filter);
    s.filteredApp = app;
}

// The screen $DISPLAY names, as Qt opened it.
int screenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) {
        screen = 0;
    }
    std::free(host);
    return screen;
}

xcb_screen_t* defaultScreen(xcb_connection_t* c) {
    const int number = screenNumber();
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < number; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        it = xcb_setup_roots_iterator(xcb_get_setup(c));
    }
    return it.rem ? it.data : nullptr;
}

xcb_cursor_t crosshair(xcb_connection_t* c) {
    State& s = state();
    resetResourcesIfNeeded(c);
    if (s.crosshair != XCB_NONE) {
        return s.crosshair;
    }
    const xcb_font_t font = xcb_generate_id(c);
    static constexpr char kFontName[] = "cursor";
    xcb_open_font(c, font, sizeof kFontName - 1, kFontName);
    s.crosshair = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, s.crosshair, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xFFFF,
                            0xFFFF, 0xFFFF);
    xcb_close_font(c, font);
    return s.crosshair;
}

std::optional<KeyEvent> keyOf(xcb_connection_t* c, const xcb_key_press_event_t& press) {
    State& s = state();
    resetResourcesIfNeeded(c);
    if (!s.keySymbols) {
        s.keySymbols.reset(xcb_key_symbols_alloc(c));
        if (!s.keySymbols) {
            return std::nullopt;
        }
    }
    // The first column: the key as it is without Shift, so Shift-Tab is Tab
    // with the Shift flag.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(s.keySymbols.get(), press.detail, 0);
    const auto code = keysym == XCB_NO_SYMBOL ? std::nullopt : XKeyboard::keyCode(keysym);
    if (!code) {
        return std::nullopt;
    }
    KeyEvent key;
    key.keyCode = *code;
    key.modifierFlags = modifierFlags(press.state);
    return key;
}

std::uint8_t randrFirstEvent(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    return randr && randr->present ? randr->first_event : 0;
}

bool callShield(xcb_window_t window, const ShieldEvent& event) {
    State& s = state();
    const auto it = s.shields.find(window);
    if (it == s.shields.end()) {
        return false;
    }
    // A copy: the handler may close its own window.
    const ShieldHandler handler = it->second;
    return handler(event);
}

// Lets go of a kept grab once nothing that was pressed on a shield is down.
void endLingering(xcb_connection_t* c) {
    State& s = state();
    bool changed = false;
    if (s.lingering.pointer && !s.held.anyButton()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        s.lingering.pointer = false;
        changed = true;
    }
    if (s.lingering.keyboard && !s.held.anyKey()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        s.lingering.keyboard = false;
        changed = true;
    }
    if (changed) {
        xcb_flush(c);
    }
}

// Settles the key releases seen so far and lets go of a kept keyboard grab
// once no key is held. The server's key state decides also while a shield
// holds the grab: auto-repeat's press may not have been read yet, and a key
// held from before the grab must not count as up meanwhile.
void settleReleases() {
    State& s = state();
    xcb_connection_t* c = qtConnection();
    if (!c || !s.held.anyUnsettled()) {
        s.held.settle([](std::uint8_t) { return false; });
        if (c) {
            endLingering(c);
        }
        return;
    }
    XReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    s.held.settle([&](std::uint8_t key) { return keymap && (keymap->keys[key / 8] & (1u << (key % 8))); });
    endLingering(c);
}

// Keeps the keyboard grabbed on the root window until the held keys come up.
void keepKeyboard(xcb_connection_t* c) {
    xcb_screen_t* screen = defaultScreen(c);
    if (!screen) {
        return;
    }
    xcb_discard_reply(
        c, xcb_grab_keyboard(c, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
               .sequence);
    xcb_flush(c);
    state().lingering.keyboard = true;
}

bool OverlayFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    State& s = state();
    switch (type) {
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (s.shields.contains(press->event)) {
            // Recorded first: the handler may end the inspection and let go
            // of the grabs.
            s.held.pressButton(press->detail);
            const ShieldEvent shieldEvent{
                ShieldEvent::Kind::buttonPressed, press->detail, std::nullopt,
                Point{static_cast<double>(press->root_x), static_cast<double>(press->root_y)}};
            callShield(press->event, shieldEvent);
            return true;
        }
        // Another button pressed while a kept grab waits for a release.
        if (s.lingering.pointer) {
            s.held.pressButton(press->detail);
            return true;
        }
        return false;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event);
        // Swallowed: releases mean nothing to a shield, nor to anyone while
        // a kept grab waits for them.
        const bool lingering = s.lingering.pointer;
        s.held.releaseButton(release->detail);
        endLingering(c);
        return lingering || s.shields.contains(release->event);
    }
    case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (!s.shields.contains(motion->event)) {
            return s.lingering.pointer;
        }
        const auto kind = motion->state & kButtonMasks ? ShieldEvent::Kind::pointerDragged
                                                       : ShieldEvent::Kind::pointerMoved;
        const Point root{static_cast<double>(motion->root_x), static_cast<double>(motion->root_y)};
        callShield(motion->event, {kind, 0, std::nullopt, root});
        return true;
    }
    case XCB_KEY_PRESS: {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (!s.shields.contains(press->event)) {
            if (s.lingering.keyboard) {
                s.held.pressKey(press->detail, press->time);
            }
            return false;
        }
        const bool repeat = s.held.pressKey(press->detail, press->time);
        // A key that was already down when the grab began is no command
        // until it has come up.
        if (s.held.heldFromBefore(press->detail)) {
            return false;
        }
        std::optional<KeyEvent> key = keyOf(c, *press);
        if (key) {
            key->isRepeat = repeat;
        }
        return callShield(press->event, {ShieldEvent::Kind::keyPressed, 0, key, Point{}});
    }
    case XCB_KEY_RELEASE: {
        // Not swallowed: the hot key's filter follows its key up and down.
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        if (s.held.releaseKey(release->detail, release->time)) {
            // Auto-repeat's press, if this is half of a pair, comes with the
            // release and is usually handled before a queued call runs; the
            // server's key state settles the rest.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { settleReleases(); }, Qt::QueuedConnection);
        }
        return false;
    }
    case XCB_MAPPING_NOTIFY:
        if (s.keySymbols) {
            xcb_refresh_keyboard_mapping(s.keySymbols.get(), reinterpret_cast<xcb_mapping_notify_event_t*>(
                                                                 const_cast<xcb_generic_event_t*>(event)));
        }
        return false;
    default:
        break;
    }
    const std::uint8_t randr = randrFirstEvent(c);
    // A new size of the screen, or a monitor's mode or output changed;
    // property changes are not a change of the configuration.
    const bool changed = randr != 0 && (type == randr + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                        (type == randr + XCB_RANDR_NOTIFY &&
                                         (reinterpret_cast<const xcb_randr_notify_event_t*>(event)->subCode ==
                                              XCB_RANDR_NOTIFY_CRTC_CHANGE ||
                                          reinterpret_cast<const xcb_randr_notify_event_t*>(event)->subCode ==
                                              XCB_RANDR_NOTIFY_OUTPUT_CHANGE)));
    if (changed) {
        // Copies: a handler may remove itself or others.
        std::vector<std::function<void()>> handlers;
        for (const auto& [token, handler] : s.screenHandlers) {
            handlers.push_back(handler);
        }
        for (const auto& handler : handlers) {
            handler();
        }
    }
    return false;
}

} // namespace

bool available() {
    return qtConnection() != nullptr;
}

bool compositorRunning() {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber());
    XReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!atom) {
        return false;
    }
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

ShieldWindow::ShieldWindow(const Rect& rootFrame, ShieldHandler handler) {
    xcb_connection_t* c = qtConnection();
    xcb_screen_t* screen = c ? defaultScreen(c) : nullptr;
    if (!screen) {
        return;
    }
    ensureFilter();
    const xcb_cursor_t cursor = crosshair(c);
    window_ = xcb_generate_id(c);
    const std::uint32_t values[] = {1, kShieldEvents, cursor};
    const Rect frame = rootFrame.standardized();
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<std::int16_t>(frame.origin.x), static_cast<std::int16_t>(frame.origin.y),
                      static_cast<std::uint16_t>(std::max(1.0, frame.size.width)),
                      static_cast<std::uint16_t>(std::max(1.0, frame.size.height)), 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    xcb_map_window(c, window_);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
    state().shields[window_] = std::move(handler);
}

ShieldWindow::~ShieldWindow() {
    close();
}

void ShieldWindow::close() {
    if (window_ == XCB_WINDOW_NONE) {
        return;
    }
    state().shields.erase(window_);
    if (xcb_connection_t* c = qtConnection()) {
        xcb_destroy_window(c, window_);
        xcb_flush(c);
    }
    window_ = XCB_WINDOW_NONE;
}

Grabs grabInput(xcb_window_t window, Grabs held) {
    xcb_connection_t* c = qtConnection();
    if (!c || window == XCB_WINDOW_NONE) {
        return held;
    }
    std::optional<xcb_grab_pointer_cookie_t> pointer;
    std::optional<xcb_grab_keyboard_cookie_t> keyboard;
    if (!held.pointer) {
        const std::uint16_t mask =
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
        pointer = xcb_grab_pointer(c, 0, window, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                   crosshair(c), XCB_CURRENT_TIME);
    }
    if (!held.keyboard) {
        keyboard =
            xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    Grabs result = held;
    // A new grab takes over from one kept for a release.
    state().lingering = {};
    if (pointer) {
        XReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(c, *pointer, nullptr));
        result.pointer = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }
    if (keyboard) {
        XReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, *keyboard, nullptr));
        result.keyboard = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        if (result.keyboard) {
            // What is down now was pressed before the grab (the press that
            // started it, held): its repeats and release come to us.
            XReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
            if (keymap) {
                state().held.holdDown(
                    [&](std::uint8_t key) { return (keymap->keys[key / 8] & (1u << (key % 8))) != 0; });
            }
        }
    }
    return result;
}

void moveKeyboard(xcb_window_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || window == XCB_WINDOW_NONE) {
        return;
    }
    // Grabbing again as the holder only changes the grab window.
    xcb_discard_reply(
        c,
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC).sequence);
    xcb_flush(c);
}

void releaseInput() {
    xcb_connection_t* c = qtConnection();
    xcb_screen_t* screen = c ? defaultScreen(c) : nullptr;
    if (!screen) {
        return;
    }
    const xcb_window_t root = screen->root;
    State& s = state();
    // The releases of presses a shield took are still to come: drop what is
    // no longer down (its release is already queued for us), and keep the
    // rest grabbed on the root until it comes up, so no other client sees
    // the end of a click or key that the inspection used.
    const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(c, root);
    const xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(c);
    XReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));
    XReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, keymapCookie, nullptr));
    s.held.keepOnlyDown(
        [&](std::uint8_t button) {
            return !pointer || (pointer->mask & (XCB_BUTTON_MASK_1 << (button - 1)));
        },
        [&](std::uint8_t key) { return !keymap || (keymap->keys[key / 8] & (1u << (key % 8))); });
    if (!s.held.anyButton()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        s.lingering.pointer = false;
    } else {
        // Grabbing again as the holder moves the grab, before the shields go.
        const std::uint16_t mask =
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
        xcb_discard_reply(c, xcb_grab_pointer(c, 0, root, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                              XCB_NONE, XCB_NONE, XCB_CURRENT_TIME)
                                 .sequence);
        s.lingering.pointer = true;
    }
    if (!s.held.anyKey()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        s.lingering.keyboard = false;
    } else {
        keepKeyboard(c);
    }
    xcb_flush(c);
}

void markOverlayWindow(std::uint32_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || window == XCB_WINDOW_NONE) {
        return;
    }
    const XConnection& shared = XConnection::shared();
    if (!shared.isConnected()) {
        return;
    }
    // Atoms are the server's, the same on every connection.
    const std::uint32_t states[] = {shared.atom(XAtom::NET_WM_STATE_SKIP_TASKBAR),
                                    shared.atom(XAtom::NET_WM_STATE_SKIP_PAGER)};
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, shared.atom(XAtom::NET_WM_STATE), XCB_ATOM_ATOM, 32,
                        2, states);
    xcb_flush(c);
}

void raise(const std::vector<std::uint32_t>& bottomToTop) {
    xcb_connection_t* c = qtConnection();
    if (!c || bottomToTop.empty()) {
        return;
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (std::uint32_t window : bottomToTop) {
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(c);
}

int addScreenChangeHandler(std::function<void()> handler) {
    State& s = state();
    ensureFilter();
    const int token = s.nextToken++;
    s.screenHandlers.emplace(token, std::move(handler));
    return token;
}

void removeScreenChangeHandler(int token) {
    state().screenHandlers.erase(token);
}

void sync() {
    if (xcb_connection_t* c = qtConnection()) {
        XReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

ModifierFlags modifierFlags(std::uint16_t state) {
    ModifierFlags flags;
    if (state & XCB_MOD_MASK_SHIFT) {
        flags |= ModifierFlag::shift;
    }
    if (state & XCB_MOD_MASK_LOCK) {
        flags |= ModifierFlag::capsLock;
    }
    if (state & XCB_MOD_MASK_CONTROL) {
        flags |= ModifierFlag::command;
    }
    if (state & XCB_MOD_MASK_1) {
        flags |= ModifierFlag::option;
    }
    if (state & XCB_MOD_MASK_4) {
        flags |= ModifierFlag::control;
    }
    return flags;
}

} // namespace paneprobe::XOverlays
