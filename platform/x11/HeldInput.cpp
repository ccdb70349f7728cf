#include "platform/x11/HeldInput.h"

namespace paneprobe {

void HeldInput::pressButton(std::uint8_t button) {
    buttons_.insert(button);
}

void HeldInput::releaseButton(std::uint8_t button) {
    buttons_.erase(button);
}

bool HeldInput::pressKey(std::uint8_t key, std::uint32_t time) {
    const auto released = releasedAt_.find(key);
    const bool repeat =
        repeatsHeldKey(keys_.contains(key),
                       released != releasedAt_.end() ? std::optional(released->second) : std::nullopt, time);
    keys_.insert(key);
    unsettled_.erase(key);
    if (!repeat) {
        before_.erase(key);
    }
    return repeat;
}

void HeldInput::holdDown(const std::function<bool(std::uint8_t)>& keyDown) {
    // Keycodes run from 8 to 255.
    for (int key = 8; key <= 255; ++key) {
        const auto code = static_cast<std::uint8_t>(key);
        if (keyDown(code)) {
            keys_.insert(code);
            unsettled_.erase(code);
            before_.insert(code);
        }
    }
}

bool HeldInput::releaseKey(std::uint8_t key, std::uint32_t time) {
    if (!keys_.erase(key)) {
        return false;
    }
    unsettled_.insert(key);
    releasedAt_[key] = time;
    return true;
}

void HeldInput::settle(const std::function<bool(std::uint8_t)>& keyDown) {
    // A key the server reports as down has a press on its way: the press
    // of an auto-repeat pair, or a new press after a real release. Only its
    // time tells which, so the key stays unsettled until it comes.
    std::erase_if(unsettled_, [&](std::uint8_t key) {
        if (keyDown(key)) {
            return false;
        }
        before_.erase(key);
        return true;
    });
}

void HeldInput::keepOnlyDown(const std::function<bool(std::uint8_t)>& buttonDown,
                             const std::function<bool(std::uint8_t)>& keyDown) {
    std::erase_if(buttons_,
                  [&](std::uint8_t button) { return button >= 1 && button <= 5 && !buttonDown(button); });
    std::set<std::uint8_t> keys;
    for (const std::set<std::uint8_t>* set : {&keys_, &unsettled_}) {
        for (std::uint8_t key : *set) {
            if (keyDown(key)) {
                keys.insert(key);
            }
        }
    }
    keys_ = std::move(keys);
    unsettled_.clear();
    std::erase_if(before_, [&](std::uint8_t key) { return !keys_.contains(key); });
}

void HeldInput::clear() {
    buttons_.clear();
    keys_.clear();
    unsettled_.clear();
    before_.clear();
    releasedAt_.clear();
}

} // namespace paneprobe
