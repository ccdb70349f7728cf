#pragma once

#include <cstdint>
#include <optional>

namespace paneprobe {

// Translation between the stored shortcut form (the positional virtual key
// codes and modifier bits of HotKeySpec) and the X keyboard: keysyms, Qt
// keys and core modifier masks. Pure tables; no server is asked.
namespace XKeyboard {

// Names of the virtual key codes the interface answers to directly.
namespace VirtualKey {
inline constexpr std::uint32_t returnKey = 0x24;
inline constexpr std::uint32_t period = 0x2F;
inline constexpr std::uint32_t tab = 0x30;
inline constexpr std::uint32_t escape = 0x35;
inline constexpr std::uint32_t keypadEnter = 0x4C;
inline constexpr std::uint32_t leftArrow = 0x7B;
inline constexpr std::uint32_t rightArrow = 0x7C;
inline constexpr std::uint32_t downArrow = 0x7D;
inline constexpr std::uint32_t upArrow = 0x7E;
} // namespace VirtualKey

// The keysym of a virtual key code (its unshifted symbol on a US layout);
// absent for codes without an X counterpart.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
// The virtual key code of a keysym, also of the keypad's navigation symbols
// and of upper-case letters; absent for symbols outside the table.
std::optional<std::uint32_t> keyCode(std::uint32_t keysym);
// The virtual key code of a Qt key (Qt::Key); keypad keys need `keypad`.
std::optional<std::uint32_t> keyCodeOfQtKey(int qtKey, bool keypad);
// The Qt key combination (Qt::Key | Qt::KeyboardModifier) of a virtual key
// code and HotKeySpec modifier bits; absent for codes without a Qt key.
std::optional<int> qtKeyCombination(std::uint32_t keyCode, std::uint32_t modifiers);

// Core modifier mask of HotKeySpec modifier bits: command = Control,
// control = Mod4 (Super), option = Mod1 (Alt), shift = Shift. Other bits are
// ignored.
std::uint16_t modifierMask(std::uint32_t modifiers);

} // namespace XKeyboard

} // namespace paneprobe
