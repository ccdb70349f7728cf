/*
 * Registers global hot keys by grabbing a keycode on every root window, in each combination with
 * Caps Lock and Num Lock, so a lock key does not stop the match. Registrations and handlers live
 * in one process-wide State. A Qt native event filter, installed once per application, passes each
 * X event to dispatch. dispatch matches a press by keycode and modifiers and a release by the held
 * flag, drops key-repeat presses, and calls every handler with the key's id.
 */
#include "platform/x11/XGrabs.h"

#include "platform/Logging.h"
#include "platform/x11/HeldInput.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrors.h"
#include "platform/x11/XKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace paneprobe::XGrabs {

namespace {

// One grab set: ref identifies it to unregisterHotKey, id goes to the handlers, and locks keeps
// the lock masks the grabs used so that ungrab removes the same variants.
struct Registration {
    HotKeyRef ref;
    HotKeyID id;
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;
    LockMasks locks;
    // Between a press and its release; the presses of key repeat come in
    // between and are not hot-key presses.
    bool held = false;
    // Time of the last release, given to repeatsHeldKey with the next press's time to tell key
    // repeat from a new press.
    std::optional<xcb_timestamp_t> lastRelease;
};

class HotKeyFilter final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

// nextSerial starts at 1 and only grows, so each ref handed out in the process differs from every
// earlier one.
struct State {
    std::vector<Registration> registrations;
    std::vector<std::function<void(HotKeyID)>> handlers;
    std::uint64_t nextSerial = 1;
    HotKeyFilter filter;
    // The application the filter is installed on.
    QPointer<QCoreApplication> filteredApp;
};

// Never destroyed: the filter must not outlive Qt's dispatcher in a static
// destructor at exit.
State& state() {
    static State* s = new State;
    return *s;
}

void ensureFilter() {
    State& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    // With no application yet, nothing is installed; a later registerHotKey or
    // installHotKeyHandler call retries. The QPointer becomes null if the application is
    // destroyed, so a new one gets the filter again.
    if (!app || s.filteredApp == app)
        return;
    app->installNativeEventFilter(&s.filter);
    s.filteredApp = app;
}

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

// The first keycode that carries a keysym in any column; 0 when none does.
xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    // The returned keycode list ends with 0, and only its first entry is used.
    XReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    return codes ? codes.get()[0] : 0;
}

// Num Lock's modifier: the one whose keys include a Num_Lock key.
LockMasks lockMasks(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    LockMasks locks;
    XReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    XReply<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols, XK_Num_Lock));
    if (!mapping || !numLockCodes)
        return locks;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    // The mapping has 8 rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // keycodes each. For example, a Num_Lock key in row 4 (Mod2) gives numLock 1 << 4 = 0x10.
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            xcb_keycode_t key = keys[modifier * perModifier + i];
            // A key of 0 is an empty slot in the row and is skipped.
            for (const xcb_keycode_t* code = numLockCodes.get(); key != 0 && *code != 0; ++code) {
                if (*code == key) {
                    locks.numLock = static_cast<std::uint16_t>(1u << modifier);
                    return locks;
                }
            }
        }
    }
    return locks;
}

std::vector<xcb_window_t> roots(xcb_connection_t* c) {
    std::vector<xcb_window_t> result;
    // Grabs are made per root window, so each screen's root needs its own.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        result.push_back(it.data->root);
    return result;
}

void ungrab(xcb_connection_t* c, const Registration& registration) {
    for (xcb_window_t root : roots(c)) {
        for (std::uint16_t variant : lockVariants(registration.modifiers, registration.locks))
            xcb_ungrab_key(c, registration.keycode, root, variant);
    }
    // Ungrab requests have no reply, so they are flushed to reach the server now.
    xcb_flush(c);
}

// Modifiers that count for a match: the core ones without the lock keys.
std::uint16_t significant(std::uint16_t state, const LockMasks& locks) {
    // The low 8 bits are the core modifiers; higher bits are pointer buttons. For example, state
    // 0x14 with numLock 0x10 gives 0x04 (Control alone).
    return state & 0xFF & ~(locks.capsLock | locks.numLock);
}

bool HotKeyFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returning true stops Qt from handling a key event that matched a hot key; other events pass
    // on.
    return eventType == "xcb_generic_event_t" && dispatch(*static_cast<const xcb_generic_event_t*>(message));
}

} // namespace

// Null when there is no QGuiApplication or the platform is not X11.
xcb_connection_t* connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, LockMasks locks) {
    std::vector<std::uint16_t> variants;
    // Duplicates are dropped. Modifiers 0x4 with capsLock 0x2 and numLock 0x10 give 0x4, 0x6, 0x14
    // and 0x16. With numLock 0 (no Num_Lock key) the list is only 0x4 and 0x6.
    for (std::uint16_t lock :
         {std::uint16_t(0), locks.capsLock, locks.numLock, std::uint16_t(locks.capsLock | locks.numLock)}) {
        const auto variant = static_cast<std::uint16_t>(modifiers | lock);
        if (std::find(variants.begin(), variants.end(), variant) == variants.end())
            variants.push_back(variant);
    }
    return variants;
}

Result<HotKeyRef, Status> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
    xcb_connection_t* c = connection();
    if (!c || xcb_connection_has_error(c))
        return Result<HotKeyRef, Status>::failure(noConnection);
    // The platform key code must map to a keysym, and the keysym to a keycode (checked at the 0
    // test below), or the key is invalid.
    auto keysym = XKeyboard::keysym(keyCode);
    if (!keysym)
        return Result<HotKeyRef, Status>::failure(hotKeyInvalid);
    KeySymbols symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return Result<HotKeyRef, Status>::failure(noConnection);

    State& s = state();
    Registration registration;
    registration.id = id;
    registration.keycode = keycodeOf(symbols.get(), *keysym);
    registration.modifiers = XKeyboard::modifierMask(modifiers);
    registration.locks = lockMasks(c, symbols.get());
    if (registration.keycode == 0)
        return Result<HotKeyRef, Status>::failure(hotKeyInvalid);

    // Send every grab, then collect the answers.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots(c)) {
        for (std::uint16_t variant : lockVariants(registration.modifiers, registration.locks)) {
            // Checked requests report errors through xcb_request_check instead of the event queue.
            // Async modes keep the keyboard and pointer from freezing.
            cookies.push_back(xcb_grab_key_checked(c, 1, root, variant, registration.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    Status status = noErr;
    // Every cookie is checked, even after a failure, so each error is taken. Only the first is
    // logged and sets the status; BadAccess means another client holds the combination.
    for (const auto& cookie : cookies) {
        XReply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (error && status == noErr) {
            qCDebug(lcX11, "grabbing key %u with modifiers 0x%x failed: %s", unsigned(registration.keycode),
                    unsigned(registration.modifiers), XErrors::describe(*error).c_str());
            status = error->error_code == XCB_ACCESS ? hotKeyExists : hotKeyInvalid;
        }
    }
    if (status != noErr) {
        // Ungrabbing a combination another client holds leaves its grab alone.
        ungrab(c, registration);
        return Result<HotKeyRef, Status>::failure(status);
    }

    // A ref is made and the registration stored only when every grab succeeded.
    registration.ref = HotKeyRef{s.nextSerial++};
    s.registrations.push_back(registration);
    ensureFilter();
    return registration.ref;
}

void unregisterHotKey(HotKeyRef ref) {
    State& s = state();
    auto it = std::find_if(s.registrations.begin(), s.registrations.end(),
                           [&](const Registration& r) { return r.ref == ref; });
    if (it == s.registrations.end())
        return;
    // The registration is removed even without a usable connection, so dispatch stops matching it.
    if (xcb_connection_t* c = connection(); c && !xcb_connection_has_error(c))
        ungrab(c, *it);
    s.registrations.erase(it);
}

bool dispatch(const xcb_generic_event_t& event) {
    // Clearing the high bit lets events sent with SendEvent match as well.
    const std::uint8_t type = event.response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Any window: while one of our own windows holds an active keyboard grab,
    // the press reaches that window instead of the root.
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    State& s = state();
    // A press needs its significant modifiers to equal the registered ones exactly. A release
    // matches by keycode while held, since the modifiers may already be up.
    auto it = std::find_if(s.registrations.begin(), s.registrations.end(), [&](const Registration& r) {
        return r.keycode == key.detail &&
               (type == XCB_KEY_RELEASE ? r.held : significant(key.state, r.locks) == r.modifiers);
    });
    if (it == s.registrations.end())
        return false;
    if (type == XCB_KEY_RELEASE) {
        it->held = false;
        it->lastRelease = key.time;
        return true;
    }
    const bool repeat = repeatsHeldKey(it->held, it->lastRelease, key.time);
    it->held = true;
    // A repeat press is consumed but not passed to the handlers.
    if (repeat)
        return true;
    const HotKeyID id = it->id;
    // The handlers are copied, so a handler that installs another handler does not disturb this
    // loop.
    const auto handlers = s.handlers;
    for (const auto& handler : handlers)
        handler(id);
    return true;
}

void installHotKeyHandler(std::function<void(HotKeyID)> handler) {
    // Handlers are never removed, and each one receives every hot key's id.
    state().handlers.push_back(std::move(handler));
    ensureFilter();
}

} // namespace paneprobe::XGrabs
