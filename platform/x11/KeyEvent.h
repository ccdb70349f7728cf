#pragma once

#include <QFlags>

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

namespace paneprobe {

// Modifier flags of a key event, with the bit values of the shortcut
// recorder's original event type.
enum class ModifierFlag : std::uint32_t {
    capsLock = 1u << 16,
    shift = 1u << 17,
    control = 1u << 18,
    option = 1u << 19,
    command = 1u << 20,
    numericPad = 1u << 21,
    help = 1u << 22,
    function = 1u << 23,
};
Q_DECLARE_FLAGS(ModifierFlags, ModifierFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierFlags)

// The flags that do not depend on the keyboard device.
inline constexpr ModifierFlags deviceIndependentFlagsMask = ModifierFlags::fromInt(0xFFFF0000u);

// A key press as the shortcut recorder sees it.
struct KeyEvent {
    // Virtual key code (a position on the keyboard), as HotKeySpec stores it.
    std::uint32_t keyCode = 0;
    ModifierFlags modifierFlags;
    // What the key types without modifiers (Shift aside); absent when it
    // types nothing.
    std::optional<std::string> charactersIgnoringModifiers;
    // The press repeats a key held down (auto-repeat).
    bool isRepeat = false;

    // From a Qt key event. Qt's mapping of the modifier keys holds: Ctrl is
    // command, Meta (Super) control, Alt option. The key code comes from the
    // key's unshifted symbol when Qt runs on X, else from the Qt key; absent
    // when the key has no virtual key code.
    static std::optional<KeyEvent> from(const QKeyEvent& event);
};

} // namespace paneprobe
