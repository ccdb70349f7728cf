#pragma once

#include <cstdint>
#include <optional>

namespace paneprobe {

// Translation between the stored shortcut form (the positional virtual key
// codes and modifier bits of HotKeySpec) and the X keyboard: keysyms, Qt
// keys and core modifier masks. Pure tables; no server is asked.
namespace XKeyboard {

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
