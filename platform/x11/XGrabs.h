#pragma once

#include "core/Result.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace paneprobe {

// System-wide hot keys on X: passive key grabs on the root windows, and the
// key presses they bring.
//
// The grabs are made on Qt's own XCB connection (the xcb platform plugin's),
// because the X server sends a grab's key events to the client that made it,
// and Qt already reads that connection's events on the main thread and hands
// each to native event filters first. A connection of our own would need a
// second reader that keeps up with XCB's internal event queue. Everything
// this program writes to the X server for hot keys happens in this module.
namespace XGrabs {

// Registration statuses, numbered like the Carbon hot-key statuses.
using Status = std::int32_t;
inline constexpr Status noErr = 0;
// Another client holds the key with these modifiers (X BadAccess).
inline constexpr Status hotKeyExists = -9878;
// The key code has no key on this keyboard, or the server refused the grab.
inline constexpr Status hotKeyInvalid = -9879;
// No X11 connection: Qt does not run on the xcb platform plugin.
inline constexpr Status noConnection = -9868;

// Identity given at registration and handed to the handler.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

// A registered hot key.
struct HotKeyRef {
    std::uint64_t serial = 0;
    bool operator==(const HotKeyRef&) const = default;
};

// Qt's XCB connection; null unless a QGuiApplication runs on xcb.
xcb_connection_t* connection();

// Grabs the key of a virtual key code with HotKeySpec modifier bits on every
// root window, once per combination of Caps Lock and Num Lock, so that the
// lock keys do not stop it. All or nothing: when one grab fails, those made
// are released and the status tells why.
Result<HotKeyRef, Status> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id);
// Releases the grabs of a registration; unknown references are ignored.
void unregisterHotKey(HotKeyRef ref);
// Adds a handler called on the main thread, from Qt's event dispatch, for each
// press of any registered hot key. Key repeat while it is held does not call
// it again. Handlers stay for the life of the process.
void installHotKeyHandler(std::function<void(HotKeyID)> handler);

// Handles one event of Qt's connection (the native event filter's job):
// calls the handlers for a registered hot key's press, and answers whether
// the event belonged to a registered hot key.
bool dispatch(const xcb_generic_event_t& event);

// The core modifier masks of Caps Lock and Num Lock (Num Lock's modifier
// comes from the server's modifier mapping; 0 when no modifier carries it).
struct LockMasks {
    std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
    std::uint16_t numLock = 0;
};
// The four lock combinations to grab for a modifier mask, without repeats.
std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, LockMasks locks);

} // namespace XGrabs

} // namespace paneprobe
