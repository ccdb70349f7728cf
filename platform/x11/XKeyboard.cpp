/*
 * Translates between the stored virtual key codes (with HotKeySpec modifier bits) and X keysyms,
 * Qt keys and core modifier masks, by linear scans of two constant tables. keyRows gives each code
 * one keysym, one Qt key and a keypad flag. keysymAliases only adds more symbols that lead back to
 * codes already in keyRows. Lookups by code read keyRows alone; lookups by symbol or Qt key return
 * the first row that matches. Nothing is cached and no call depends on another.
 */
#include "platform/x11/XKeyboard.h"

#include "core/AppSettings.h"

#include <Qt>
#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <array>

namespace paneprobe::XKeyboard {

namespace {

// One position on the keyboard. Keypad positions often share their Qt key with a main key (0x2F
// and 0x41 are both Qt::Key_Period), so `keypad` is what tells them apart in qtKeyCombination and
// keyCodeOfQtKey.
struct KeyRow {
    std::uint32_t keyCode;
    std::uint32_t keysym;
    int qtKey;
    bool keypad = false;
};

// Virtual key codes are positions on the keyboard; each is paired with the
// symbol that position carries on a US layout. The help key sits where PC
// keyboards have Insert.
constexpr std::array keyRows{
    KeyRow{0x00, XK_a, Qt::Key_A},
    KeyRow{0x01, XK_s, Qt::Key_S},
    KeyRow{0x02, XK_d, Qt::Key_D},
    KeyRow{0x03, XK_f, Qt::Key_F},
    KeyRow{0x04, XK_h, Qt::Key_H},
    KeyRow{0x05, XK_g, Qt::Key_G},
    KeyRow{0x06, XK_z, Qt::Key_Z},
    KeyRow{0x07, XK_x, Qt::Key_X},
    KeyRow{0x08, XK_c, Qt::Key_C},
    KeyRow{0x09, XK_v, Qt::Key_V},
    KeyRow{0x0B, XK_b, Qt::Key_B},
    KeyRow{0x0C, XK_q, Qt::Key_Q},
    KeyRow{0x0D, XK_w, Qt::Key_W},
    KeyRow{0x0E, XK_e, Qt::Key_E},
    KeyRow{0x0F, XK_r, Qt::Key_R},
    KeyRow{0x10, XK_y, Qt::Key_Y},
    KeyRow{0x11, XK_t, Qt::Key_T},
    KeyRow{0x12, XK_1, Qt::Key_1},
    KeyRow{0x13, XK_2, Qt::Key_2},
    KeyRow{0x14, XK_3, Qt::Key_3},
    KeyRow{0x15, XK_4, Qt::Key_4},
    KeyRow{0x16, XK_6, Qt::Key_6},
    KeyRow{0x17, XK_5, Qt::Key_5},
    KeyRow{0x18, XK_equal, Qt::Key_Equal},
    KeyRow{0x19, XK_9, Qt::Key_9},
    KeyRow{0x1A, XK_7, Qt::Key_7},
    KeyRow{0x1B, XK_minus, Qt::Key_Minus},
    KeyRow{0x1C, XK_8, Qt::Key_8},
    KeyRow{0x1D, XK_0, Qt::Key_0},
    KeyRow{0x1E, XK_bracketright, Qt::Key_BracketRight},
    KeyRow{0x1F, XK_o, Qt::Key_O},
    KeyRow{0x20, XK_u, Qt::Key_U},
    KeyRow{0x21, XK_bracketleft, Qt::Key_BracketLeft},
    KeyRow{0x22, XK_i, Qt::Key_I},
    KeyRow{0x23, XK_p, Qt::Key_P},
    KeyRow{0x24, XK_Return, Qt::Key_Return},
    KeyRow{0x25, XK_l, Qt::Key_L},
    KeyRow{0x26, XK_j, Qt::Key_J},
    KeyRow{0x27, XK_apostrophe, Qt::Key_Apostrophe},
    KeyRow{0x28, XK_k, Qt::Key_K},
    KeyRow{0x29, XK_semicolon, Qt::Key_Semicolon},
    KeyRow{0x2A, XK_backslash, Qt::Key_Backslash},
    KeyRow{0x2B, XK_comma, Qt::Key_Comma},
    KeyRow{0x2C, XK_slash, Qt::Key_Slash},
    KeyRow{0x2D, XK_n, Qt::Key_N},
    KeyRow{0x2E, XK_m, Qt::Key_M},
    KeyRow{0x2F, XK_period, Qt::Key_Period},
    KeyRow{0x30, XK_Tab, Qt::Key_Tab},
    KeyRow{0x31, XK_space, Qt::Key_Space},
    KeyRow{0x32, XK_grave, Qt::Key_QuoteLeft},
    KeyRow{0x33, XK_BackSpace, Qt::Key_Backspace},
    KeyRow{0x35, XK_Escape, Qt::Key_Escape},
    KeyRow{0x40, XK_F17, Qt::Key_F17},
    KeyRow{0x41, XK_KP_Decimal, Qt::Key_Period, true},
    KeyRow{0x43, XK_KP_Multiply, Qt::Key_Asterisk, true},
    KeyRow{0x45, XK_KP_Add, Qt::Key_Plus, true},
    KeyRow{0x47, XK_Clear, Qt::Key_Clear, true},
    KeyRow{0x4B, XK_KP_Divide, Qt::Key_Slash, true},
    KeyRow{0x4C, XK_KP_Enter, Qt::Key_Enter, true},
    KeyRow{0x4E, XK_KP_Subtract, Qt::Key_Minus, true},
    KeyRow{0x4F, XK_F18, Qt::Key_F18},
    KeyRow{0x50, XK_F19, Qt::Key_F19},
    KeyRow{0x51, XK_KP_Equal, Qt::Key_Equal, true},
    KeyRow{0x52, XK_KP_0, Qt::Key_0, true},
    KeyRow{0x53, XK_KP_1, Qt::Key_1, true},
    KeyRow{0x54, XK_KP_2, Qt::Key_2, true},
    KeyRow{0x55, XK_KP_3, Qt::Key_3, true},
    KeyRow{0x56, XK_KP_4, Qt::Key_4, true},
    KeyRow{0x57, XK_KP_5, Qt::Key_5, true},
    KeyRow{0x58, XK_KP_6, Qt::Key_6, true},
    KeyRow{0x59, XK_KP_7, Qt::Key_7, true},
    KeyRow{0x5A, XK_F20, Qt::Key_F20},
    KeyRow{0x5B, XK_KP_8, Qt::Key_8, true},
    KeyRow{0x5C, XK_KP_9, Qt::Key_9, true},
    KeyRow{0x60, XK_F5, Qt::Key_F5},
    KeyRow{0x61, XK_F6, Qt::Key_F6},
    KeyRow{0x62, XK_F7, Qt::Key_F7},
    KeyRow{0x63, XK_F3, Qt::Key_F3},
    KeyRow{0x64, XK_F8, Qt::Key_F8},
    KeyRow{0x65, XK_F9, Qt::Key_F9},
    KeyRow{0x67, XK_F11, Qt::Key_F11},
    KeyRow{0x69, XK_F13, Qt::Key_F13},
    KeyRow{0x6A, XK_F16, Qt::Key_F16},
    KeyRow{0x6B, XK_F14, Qt::Key_F14},
    KeyRow{0x6D, XK_F10, Qt::Key_F10},
    KeyRow{0x6F, XK_F12, Qt::Key_F12},
    KeyRow{0x71, XK_F15, Qt::Key_F15},
    KeyRow{0x72, XK_Insert, Qt::Key_Insert},
    KeyRow{0x73, XK_Home, Qt::Key_Home},
    KeyRow{0x74, XK_Page_Up, Qt::Key_PageUp},
    KeyRow{0x75, XK_Delete, Qt::Key_Delete},
    KeyRow{0x76, XK_F4, Qt::Key_F4},
    KeyRow{0x77, XK_End, Qt::Key_End},
    KeyRow{0x78, XK_F2, Qt::Key_F2},
    KeyRow{0x79, XK_Page_Down, Qt::Key_PageDown},
    KeyRow{0x7A, XK_F1, Qt::Key_F1},
    KeyRow{0x7B, XK_Left, Qt::Key_Left},
    KeyRow{0x7C, XK_Right, Qt::Key_Right},
    KeyRow{0x7D, XK_Down, Qt::Key_Down},
    KeyRow{0x7E, XK_Up, Qt::Key_Up},
};

// Other symbols of the same positions: the keypad's symbols while Num Lock
// is off, Shift-Tab and the help key itself.
struct KeysymAlias {
    std::uint32_t keysym;
    std::uint32_t keyCode;
};
// Only keyCode(keysym) searches this table, and only after keyRows, so keysym() of a code still
// gives its keyRows symbol: 0x52 gives XK_KP_0, never XK_KP_Insert.
constexpr std::array keysymAliases{
    KeysymAlias{XK_KP_Delete, 0x41}, KeysymAlias{XK_KP_Insert, 0x52}, KeysymAlias{XK_KP_End, 0x53},
    KeysymAlias{XK_KP_Down, 0x54},   KeysymAlias{XK_KP_Next, 0x55},   KeysymAlias{XK_KP_Left, 0x56},
    KeysymAlias{XK_KP_Begin, 0x57},  KeysymAlias{XK_KP_Right, 0x58},  KeysymAlias{XK_KP_Home, 0x59},
    KeysymAlias{XK_KP_Up, 0x5B},     KeysymAlias{XK_KP_Prior, 0x5C},  KeysymAlias{XK_ISO_Left_Tab, 0x30},
    KeysymAlias{XK_Help, 0x72},
};

} // namespace

// A linear scan of keyRows; codes with no row, such as 0x0A or 0x34, give nullopt.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode) {
    for (const auto& row : keyRows) {
        if (row.keyCode == keyCode)
            return row.keysym;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> keyCode(std::uint32_t keysym) {
    // The table holds lower-case letter keysyms, and XK_A..XK_Z lies parallel to XK_a..XK_z, so
    // XK_Q becomes XK_q and gives 0x0C. Only letters are folded: a shifted symbol such as
    // XK_exclam finds no row and gives nullopt.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    for (const auto& row : keyRows) {
        if (row.keysym == keysym)
            return row.keyCode;
    }
    // Reached only when no row carries the symbol, e.g. XK_KP_Home (Num Lock off) gives 0x59, the
    // same code as XK_KP_7.
    for (const auto& alias : keysymAliases) {
        if (alias.keysym == keysym)
            return alias.keyCode;
    }
    return std::nullopt;
}

// Finds the row by code and ORs in Qt modifiers, with command becoming Control and control
// becoming Meta, as in modifierMask. Example: 0x08 with commandMask | shiftMask gives Qt::Key_C |
// Qt::ControlModifier | Qt::ShiftModifier.
std::optional<int> qtKeyCombination(std::uint32_t keyCode, std::uint32_t modifiers) {
    for (const auto& row : keyRows) {
        if (row.keyCode != keyCode)
            continue;
        int combination = row.qtKey;
        if (modifiers & HotKeySpec::commandMask)
            combination |= Qt::ControlModifier;
        if (modifiers & HotKeySpec::controlMask)
            combination |= Qt::MetaModifier;
        if (modifiers & HotKeySpec::optionMask)
            combination |= Qt::AltModifier;
        if (modifiers & HotKeySpec::shiftMask)
            combination |= Qt::ShiftModifier;
        // Added whatever the modifier bits say, so 0x4C with no bits still gives Qt::Key_Enter |
        // Qt::KeypadModifier.
        if (row.keypad)
            combination |= Qt::KeypadModifier;
        return combination;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> keyCodeOfQtKey(int qtKey, bool keypad) {
    // Qt reports Shift-Tab as Qt::Key_Backtab, which no row holds; folding it makes Shift-Tab give
    // 0x30, the same code as Tab.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    for (const auto& row : keyRows) {
        if (row.qtKey == qtKey && row.keypad == keypad)
            return row.keyCode;
    }
    // Keys that exist once only (Enter, Clear) are not marked as keypad keys
    // everywhere, and the keypad's navigation keys map to the main ones.
    for (const auto& row : keyRows) {
        // Second pass ignores the keypad flag. Qt::Key_Home with keypad true finds no keypad row
        // in the first pass and gets 0x73 here; Qt::Key_Period with keypad true already got 0x41
        // in the first pass.
        if (row.qtKey == qtKey)
            return row.keyCode;
    }
    return std::nullopt;
}

std::uint16_t modifierMask(std::uint32_t modifiers) {
    // Starts empty, so modifier bits with none of the four HotKeySpec masks give 0. Example:
    // commandMask | optionMask gives XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1.
    std::uint16_t mask = 0;
    if (modifiers & HotKeySpec::commandMask)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeySpec::controlMask)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & HotKeySpec::optionMask)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & HotKeySpec::shiftMask)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

} // namespace paneprobe::XKeyboard
