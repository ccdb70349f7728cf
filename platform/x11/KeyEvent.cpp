#include "platform/x11/KeyEvent.h"

#include "platform/x11/XGrabs.h"
#include "platform/x11/XKeyboard.h"

#include <QKeyEvent>
#include <QString>
#include <xcb/xcb_keysyms.h>

namespace paneprobe {

namespace {

// The symbol of a keycode in its first column: the key without Shift or
// other levels, as the layout in use has it.
std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t keycode) {
    xcb_connection_t* c = XGrabs::connection();
    if (!c || keycode == 0 || keycode > 255)
        return std::nullopt;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols)
        return std::nullopt;
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(keycode), 0);
    xcb_key_symbols_free(symbols);
    if (keysym == XCB_NO_SYMBOL)
        return std::nullopt;
    return keysym;
}

ModifierFlags flagsOf(Qt::KeyboardModifiers modifiers) {
    ModifierFlags flags;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::KeypadModifier)
        flags |= ModifierFlag::numericPad;
    return flags;
}

// Qt keys below the special-key range are the Unicode character of the key
// (letters in upper case), Shift applied but not Ctrl.
std::optional<std::string> charactersOf(int qtKey) {
    if (qtKey < 0x20 || qtKey >= Qt::Key_Escape || (qtKey >= 0x7F && qtKey < 0xA0))
        return std::nullopt;
    const char32_t character = static_cast<char32_t>(qtKey);
    return QString::fromUcs4(&character, 1).toStdString();
}

} // namespace

std::optional<KeyEvent> KeyEvent::from(const QKeyEvent& event) {
    std::optional<std::uint32_t> keyCode;
    if (auto keysym = unshiftedKeysym(event.nativeScanCode()))
        keyCode = XKeyboard::keyCode(*keysym);
    if (!keyCode)
        keyCode = XKeyboard::keyCodeOfQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
    if (!keyCode)
        return std::nullopt;
    KeyEvent result;
    result.keyCode = *keyCode;
    result.modifierFlags = flagsOf(event.modifiers());
    result.charactersIgnoringModifiers = charactersOf(event.key());
    result.isRepeat = event.isAutoRepeat();
    return result;
}

} // namespace paneprobe
