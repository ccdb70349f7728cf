/*
 * Keeps the program's single X grab hot key and turns recorded key presses into HotKeySpec values
 * with their stored display text. register_ swaps the grab and installs the grab handler once.
 * That handler defers to the shared instance's action on the main thread. The static helpers are
 * pure conversions and need no registration.
 */
#include "app/services/HotKeyCenter.h"

#include "core/PlatformWording.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <array>
#include <utility>

namespace paneprobe {

namespace {

// Packs four characters big-endian: code[0] goes to bits 24–31 and code[3] to bits 0–7.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// Only one hot key is ever registered, so the handler does not look at it.
constexpr XGrabs::HotKeyID hotKeyIdentity{fourCharCode("PPRB"), 1};

// Key codes named by glyph or word; any code not listed is named from its typed character.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 21> keyNames{{
    {49, "Space"}, {36, "↩"},  {48, "⇥"},   {53, "⎋"},   {51, "⌫"},    {123, "←"},   {124, "→"},
    {126, "↑"},    {125, "↓"}, {122, "F1"}, {120, "F2"}, {99, "F3"},   {118, "F4"},  {96, "F5"},
    {97, "F6"},    {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
}};

} // namespace

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter center;
    return center;
}

void HotKeyCenter::register_(const std::optional<HotKeySpec>& spec) {
    // The previous grab is released before anything else, so a failed or empty spec leaves no hot
    // key registered.
    if (ref_) {
        XGrabs::unregisterHotKey(*ref_);
        ref_.reset();
    }
    if (!spec)
        return;
    // The handler is installed once and reads action only when the key fires, so changing action
    // needs no re-registration.
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        XGrabs::installHotKeyHandler([](XGrabs::HotKeyID) {
            // Later on the main thread, so the action runs after the key
            // event has been handled.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                // Re-reads action at fire time; an empty action makes the press do nothing.
                if (auto action = HotKeyCenter::shared().action)
                    action();
            });
        });
    }
    auto result = XGrabs::registerHotKey(spec->keyCode, spec->modifiers, hotKeyIdentity);
    // lastError_ is reset to noErr on success; when spec is none, the early return leaves it
    // unchanged.
    lastError_ = result ? XGrabs::noErr : result.error();
    if (result)
        ref_ = result.value();
}

void HotKeyCenter::unregister() {
    if (ref_)
        XGrabs::unregisterHotKey(*ref_);
    ref_.reset();
}

std::optional<HotKeySpec> HotKeyCenter::spec(const KeyEvent& event) {
    const ModifierFlags flags = event.modifierFlags;
    std::uint32_t modifiers = 0;
    // With command held, shift joins command; otherwise option or control must be held, and shift
    // alone gives no spec.
    if (flags.testFlag(ModifierFlag::command)) {
        modifiers = HotKeySpec::commandMask;
        if (flags.testFlag(ModifierFlag::shift))
            modifiers |= HotKeySpec::shiftMask;
    } else if (flags.testFlag(ModifierFlag::option) || flags.testFlag(ModifierFlag::control)) {
        modifiers = flags.testFlag(ModifierFlag::shift) ? HotKeySpec::shiftMask : 0;
    } else {
        return std::nullopt;
    }
    if (flags.testFlag(ModifierFlag::option))
        modifiers |= HotKeySpec::optionMask;
    if (flags.testFlag(ModifierFlag::control))
        modifiers |= HotKeySpec::controlMask;
    // The display uses only the device-independent flags, so side-specific or other device bits
    // never reach the text.
    return HotKeySpec{event.keyCode, modifiers, display(event, flags & deviceIndependentFlagsMask)};
}

std::optional<HotKeySpec> HotKeyCenter::spec(const QKeyEvent& event) {
    const auto keyEvent = KeyEvent::from(event);
    if (!keyEvent)
        return std::nullopt;
    return spec(*keyEvent);
}

std::string HotKeyCenter::display(const KeyEvent& event, ModifierFlags flags) {
    // The stored form; shown texts come from the key sequence (Wording::keyText).
    const auto& glyphs = *PlatformWording::macOS().modifierGlyphs;
    std::string text;
    if (flags.testFlag(ModifierFlag::control))
        text += glyphs.control;
    if (flags.testFlag(ModifierFlag::option))
        text += glyphs.option;
    if (flags.testFlag(ModifierFlag::shift))
        text += glyphs.shift;
    if (flags.testFlag(ModifierFlag::command))
        text += glyphs.command;
    const auto& characters = event.charactersIgnoringModifiers;
    // A missing or empty character gives "?" as the fallback, so an unnamed key still shows
    // something.
    text += keyName(event.keyCode, characters && !characters->empty() ? *characters : "?");
    return text;
}

std::string HotKeyCenter::keyName(std::uint32_t code, std::string_view fallback) {
    for (const auto& [keyCode, name] : keyNames) {
        if (keyCode == code)
            return std::string(name);
    }
    // Code 49 gives "Space"; an unlisted code with fallback "a" gives "A", upper-cased as Unicode
    // through QString.
    return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()))
        .toUpper()
        .toStdString();
}

} // namespace paneprobe
