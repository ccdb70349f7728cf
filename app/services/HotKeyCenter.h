#pragma once

#include "core/AppSettings.h"
#include "platform/x11/KeyEvent.h"
#include "platform/x11/XGrabs.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;

namespace paneprobe {

// The application's one system-wide shortcut, and the shortcut recorder's
// conversion of key presses into HotKeySpec values. Main thread only.
class HotKeyCenter {
  public:
    static HotKeyCenter& shared();

    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Replaces the registered hot key with the spec's (none: only removes
    // it) and keeps the status in lastError. ("register" is a C++ keyword.)
    void register_(const std::optional<HotKeySpec>& spec);
    void unregister();
    // Status of the last registration: 0 on success, else an XGrabs status.
    std::int32_t lastError() const { return lastError_; }
    bool isRegistered() const { return ref_.has_value(); }

    // Run on the main thread, asynchronously, each time the hot key fires.
    std::function<void()> action;

    // The shortcut of a recorded key press: none unless command, control or
    // option is held.
    static std::optional<HotKeySpec> spec(const KeyEvent& event);
    // Same for a Qt key press; none also for a key without a virtual key code.
    static std::optional<HotKeySpec> spec(const QKeyEvent& event);
    // Glyphs of the flags in the order ⌃ ⌥ ⇧ ⌘, then the key's name.
    static std::string display(const KeyEvent& event, ModifierFlags flags);
    // The name of a key code, else the fallback in upper case.
    static std::string keyName(std::uint32_t code, std::string_view fallback);

  private:
    HotKeyCenter() = default;

    std::optional<XGrabs::HotKeyRef> ref_;
    bool handlerInstalled_ = false;
    std::int32_t lastError_ = 0;
};

} // namespace paneprobe
