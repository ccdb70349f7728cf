#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace paneprobe {

// Whether a key's press repeats it: the key is still down (detectable
// auto-repeat), or the press has the time of the key's last release (the
// release and press pair of auto-repeat).
inline bool repeatsHeldKey(bool held, std::optional<std::uint32_t> lastRelease, std::uint32_t time) {
    return held || lastRelease == time;
}

// The buttons and keys pressed on a shield (or while a grab kept for their
// release waits) that have not come up since, told from core X events.
//
// A key held past the repeat delay makes the server send a release and a
// press with the same time, again and again, unless the client asked for
// detectable auto-repeat. So a key's release counts only once it is settled:
// when the event loop has handled what came with it, no press with its time
// followed, and the server reports the key as up.
class HeldInput {
  public:
    void pressButton(std::uint8_t button);
    void releaseButton(std::uint8_t button);

    // Answers whether the press repeats a held key (repeatsHeldKey).
    bool pressKey(std::uint8_t key, std::uint32_t time);
    // Takes the keys the server reports as down as held since before a
    // grab: their presses are repeats until they come up.
    void holdDown(const std::function<bool(std::uint8_t)>& keyDown);
    // The key has been down since before the grab; its presses are only
    // auto-repeat.
    bool heldFromBefore(std::uint8_t key) const { return before_.contains(key); }
    // Answers whether the key was held; its release waits to be settled.
    bool releaseKey(std::uint8_t key, std::uint32_t time);
    // Settles the releases seen so far: a released key that the server
    // still reports as down stays held and unsettled until its press comes
    // (a repeat when it has the release's time, else a new press); the
    // others are up.
    void settle(const std::function<bool(std::uint8_t)>& keyDown);
    bool anyUnsettled() const { return !unsettled_.empty(); }

    // Drops what the server reports as up (its release is on its way), also
    // releases not yet settled, and keeps what it reports as down. The
    // pointer's state knows buttons 1 to 5 only; the others stay until their
    // release comes.
    void keepOnlyDown(const std::function<bool(std::uint8_t)>& buttonDown,
                      const std::function<bool(std::uint8_t)>& keyDown);

    bool anyButton() const { return !buttons_.empty(); }
    // A key is down, or its release is not settled yet.
    bool anyKey() const { return !keys_.empty() || !unsettled_.empty(); }
    void clear();

  private:
    std::set<std::uint8_t> buttons_;
    std::set<std::uint8_t> keys_;
    // Released keys whose release may still be half of an auto-repeat pair.
    std::set<std::uint8_t> unsettled_;
    // Keys down since before the grab, until they come up.
    std::set<std::uint8_t> before_;
    // The time of each tracked key's last release.
    std::map<std::uint8_t, std::uint32_t> releasedAt_;
};

} // namespace paneprobe
