// What counts as held while a grab waits for the release of a press that
// ended an inspection, from made-up event sequences.
#include "platform/x11/HeldInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

constexpr std::uint8_t kEscape = 9;
constexpr std::uint8_t kReturn = 36;

// One event as the filter sees it; `settle` stands for the queued call that
// runs once the event loop has handled what came with a release, with the
// key the server then reports as down (none: 0).
struct Step {
    enum class Kind { press, release, settle } kind;
    std::uint8_t key = 0;
    std::uint32_t time = 0;
    bool repeat = false;
};

Step press(std::uint8_t key, std::uint32_t time, bool repeat = false) {
    return {Step::Kind::press, key, time, repeat};
}
Step release(std::uint8_t key, std::uint32_t time) {
    return {Step::Kind::release, key, time};
}
Step settle(std::uint8_t down = 0) {
    return {Step::Kind::settle, down};
}

// The server's key state at a settle step.
std::function<bool(std::uint8_t)> downAt(const Step& step) {
    return [down = step.key](std::uint8_t key) { return down != 0 && key == down; };
}

TEST(HeldInputTest, AutoRepeatKeepsAKeyHeldUntilItsRealRelease) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool held;
    } cases[] = {
        {"pressed", {press(kEscape, 100)}, true},
        {"released and settled", {press(kEscape, 100), release(kEscape, 180), settle()}, false},
        {"release not settled yet", {press(kEscape, 100), release(kEscape, 180)}, true},
        // X's auto-repeat: a release and a press with the same time, over
        // and over, each pair followed by a turn of the event loop.
        {"repeat pairs",
         {press(kEscape, 100), release(kEscape, 760), press(kEscape, 760, true), settle(),
          release(kEscape, 800), press(kEscape, 800, true), settle()},
         true},
        {"repeat pairs, then the real release",
         {press(kEscape, 100), release(kEscape, 760), press(kEscape, 760, true), settle(),
          release(kEscape, 790), settle()},
         false},
        // Detectable auto-repeat: presses without releases.
        {"detectable repeat",
         {press(kEscape, 100), press(kEscape, 760, true), press(kEscape, 800, true)},
         true},
        {"pressed again later is no repeat",
         {press(kEscape, 100), release(kEscape, 180), settle(), press(kEscape, 400)},
         true},
        {"another key's release",
         {press(kEscape, 100), press(kReturn, 120), release(kReturn, 760), settle()},
         true},
        {"both released",
         {press(kEscape, 100), press(kReturn, 120), release(kReturn, 160), release(kEscape, 170), settle()},
         false},
        {"release of a key never pressed", {release(kEscape, 100), settle()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldInput held;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Kind::press:
                EXPECT_EQ(held.pressKey(step.key, step.time), step.repeat) << "press at " << step.time;
                break;
            case Step::Kind::release:
                held.releaseKey(step.key, step.time);
                break;
            case Step::Kind::settle:
                held.settle(downAt(step));
                break;
            }
        }
        EXPECT_EQ(held.anyKey(), c.held);
    }
}

TEST(HeldInputTest, AReleaseSettledBeforeItsRepeatsPressStaysHeldWhileTheKeyIsDown) {
    // The release of a pair was settled before its press was handled: the
    // server still reports the key as down, so it stays held, and the press
    // that follows is a repeat.
    HeldInput held;
    held.pressKey(kEscape, 100);
    held.releaseKey(kEscape, 760);
    held.settle([](std::uint8_t key) { return key == kEscape; });
    EXPECT_TRUE(held.anyKey());
    EXPECT_TRUE(held.pressKey(kEscape, 760));
    // The real release, with the key up at the server.
    held.releaseKey(kEscape, 790);
    held.settle([](std::uint8_t) { return false; });
    EXPECT_FALSE(held.anyKey());
}

TEST(HeldInputTest, AKeyDownWhenTheGrabBeganIsHeldFromBeforeUntilItComesUp) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool fromBefore;
    } cases[] = {
        {"repeat pairs", {release(kReturn, 760), press(kReturn, 760, true)}, true},
        {"detectable repeat", {press(kReturn, 760, true), press(kReturn, 800, true)}, true},
        {"released and settled", {release(kReturn, 760), settle()}, false},
        {"released, then pressed again", {release(kReturn, 760), press(kReturn, 900)}, false},
        // The settle ran between a release and the press after it, with the
        // key down at the server again: the press's time tells a repeat
        // from a new press.
        {"repeat pair with a settle between",
         {release(kReturn, 760), settle(kReturn), press(kReturn, 760, true)},
         true},
        {"released and pressed again, with a settle between",
         {release(kReturn, 760), settle(kReturn), press(kReturn, 900)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldInput held;
        held.holdDown([](std::uint8_t key) { return key == kReturn; });
        EXPECT_TRUE(held.heldFromBefore(kReturn));
        EXPECT_FALSE(held.heldFromBefore(kEscape));
        for (const Step& step : c.steps) {
            if (step.kind == Step::Kind::press)
                EXPECT_EQ(held.pressKey(step.key, step.time), step.repeat) << "press at " << step.time;
            else if (step.kind == Step::Kind::release)
                held.releaseKey(step.key, step.time);
            else
                held.settle(downAt(step));
        }
        EXPECT_EQ(held.heldFromBefore(kReturn), c.fromBefore);
    }
}

TEST(HeldInputTest, TheServersStateDropsWhatIsUpAndKeepsBackAndForward) {
    // The pointer's state knows buttons 1 to 5: here all of them are up.
    const auto buttonsUp = [](std::uint8_t) { return false; };
    const struct {
        const char* name;
        std::vector<std::uint8_t> buttons;
        bool held;
    } cases[] = {
        {"primary, up", {1}, false},
        {"wheel", {4, 5}, false},
        {"back", {8}, true},
        {"forward", {9}, true},
        {"sideways wheel, its release on the way", {6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldInput held;
        for (std::uint8_t button : c.buttons)
            held.pressButton(button);
        held.keepOnlyDown(buttonsUp, [](std::uint8_t) { return false; });
        EXPECT_EQ(held.anyButton(), c.held);
    }

    // Keys: what the keymap reports as down stays, a release not yet
    // settled included (auto-repeat's press follows it).
    HeldInput held;
    held.pressKey(kEscape, 100);
    held.releaseKey(kEscape, 760);
    held.pressKey(kReturn, 120);
    held.keepOnlyDown(buttonsUp, [](std::uint8_t key) { return key == kEscape; });
    EXPECT_TRUE(held.anyKey());
    EXPECT_FALSE(held.anyUnsettled());
    EXPECT_TRUE(held.releaseKey(kEscape, 800));
    EXPECT_FALSE(held.releaseKey(kReturn, 800)) << "the keymap reported it up";
    held.settle([](std::uint8_t) { return false; });
    EXPECT_FALSE(held.anyKey());
}

} // namespace
} // namespace paneprobe
