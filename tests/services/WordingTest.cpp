#include "app/services/Wording.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// The keys that core texts name are the menu's own shortcuts as Qt writes them.
TEST(Wording, KeysOfTheTableAreTheShortcutsText) {
    const PlatformWording::Keys& keys = Wording::table().keys;
    EXPECT_EQ(Wording::keyText(Wording::inspectShortcut()).toStdString(), keys.inspect);
    EXPECT_EQ(Wording::keyText(Wording::refreshShortcut()).toStdString(), keys.refresh);
    EXPECT_EQ(Wording::keyText(Wording::quitShortcut()).toStdString(), keys.quit);
    EXPECT_EQ(Wording::keyText(Wording::fullScreenShortcut()).toStdString(), keys.fullScreen);
}

// A stored shortcut is shown as Qt writes its key sequence, not by its glyphs.
TEST(Wording, GlobalShortcutText) {
    constexpr auto command = HotKeySpec::commandMask;
    constexpr auto shift = HotKeySpec::shiftMask;
    constexpr auto option = HotKeySpec::optionMask;
    constexpr auto control = HotKeySpec::controlMask;
    const std::pair<HotKeySpec, const char*> cases[] = {
        {HotKeySpec::standard(), "Meta+Ctrl+Alt+W"},
        {HotKeySpec{0, command | shift, "⇧⌘A"}, "Ctrl+Shift+A"},
        {HotKeySpec{49, option | command, "⌥⌘Space"}, "Ctrl+Alt+Space"},
        {HotKeySpec{96, control, "⌃F5"}, "Meta+F5"},
        // A key code this keyboard lacks keeps its stored text.
        {HotKeySpec{0x7F, command, "⌘?"}, "⌘?"},
    };
    for (const auto& [spec, expected] : cases)
        EXPECT_EQ(Wording::keyText(spec), QString::fromUtf8(expected)) << spec.display;
}

TEST(Wording, FillsPatternsOnce) {
    EXPECT_EQ(Wording::text("%1 of %2 windows", {QStringLiteral("%2"), QStringLiteral("7")}),
              QStringLiteral("%2 of 7 windows"));
    EXPECT_EQ(Wording::text("%1 of %2", {QStringLiteral("3")}), QStringLiteral("3 of %2"));
}

} // namespace
} // namespace paneprobe
