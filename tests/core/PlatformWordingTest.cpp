/*
 * Tests the per-platform wording tables. They check that the macOS table reads as written and that
 * the Linux table avoids platform words while keeping the same %n markers. They check that fill
 * substitutes markers in a single pass, and that no source outside the table files has platform
 * words in its string literals. The scan runs as a chain: stringLiterals drops comments and
 * character literals from a source, platformWordsIn tests each literal with containsWord against
 * the word list and by plain search for glyph escapes, and the last test feeds it every .cpp and
 * .h under four folders.
 */
#include "core/PlatformWording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace paneprobe;

namespace {

// Words that name the original platform or its keyboard.
const char* const platformWords[] = {"macOS", "Mac ", "Finder", "Dock", "System Settings",
                                     "⌘",     "⇧",    "⌥",      "⌃"};
// Names of what only the original platform has, which other platforms' texts
// leave to that platform's table.
const char* const originalOnlyWords[] = {
    "Accessibility", "AXError", "Screen Recording", "Info.plist", "bundle ID", "Apple", "Intel", "pt\u00B2"};
// The same glyphs written as escapes in a source.
const char* const glyphEscapes[] = {"\\u2318", "\\u21E7", "\\u21e7", "\\u2325", "\\u2303"};

// The "%n" markers of a pattern.
std::set<char> markers(std::string_view text) {
    // Only single digits 1 to 9 count, so "%10" yields the marker '1'. A set drops repeats and
    // order, so "%2 %1" and "%1 %2" compare equal.
    std::set<char> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') {
            found.insert(text[i + 1]);
        }
    }
    return found;
}

// Whether `word` occurs in `text` as a word of its own: "hideDockIcon" and
// "macOSVersion" are names, not words.
bool containsWord(std::string_view text, std::string_view word) {
    // Only ASCII letters are letters here. Digits, underscores and non-ASCII bytes act as word
    // boundaries.
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The search resumes one past each hit, so a later occurrence can still match after an earlier
    // one failed.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        // A boundary is required only when the word's own edge is a letter. "Mac " ends in a space
        // and so matches before any next character, but it never matches "MacBook". A glyph such
        // as ⌘ matches anywhere.
        const bool startsWord = at == 0 || !isLetter(text[at - 1]) || !isLetter(word.front());
        const std::size_t end = at + word.size();
        const bool endsWord = end == text.size() || !isLetter(text[end]) || !isLetter(word.back());
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// The string literals of a C++ source, without comments and character
// literals; raw strings included.
std::vector<std::string> stringLiterals(std::string_view source) {
    std::vector<std::string> literals;
    std::size_t i = 0;
    while (i < source.size()) {
        // The newline itself is consumed next by the final branch. An unterminated comment at the
        // end of input ends the scan.
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string_view::npos)
                break;
        } else if (source.compare(i, 2, "/*") == 0) {
            // An unclosed block comment ends the scan, and everything after it is treated as
            // comment.
            i = source.find("*/", i + 2);
            if (i == std::string_view::npos)
                break;
            i += 2;
        } else if (source[i] == '\'') {
            // A digit separator (1'000) is no character literal.
            if (i > 0 && std::isxdigit(static_cast<unsigned char>(source[i - 1]))) {
                ++i;
                continue;
            }
            // The character literal is skipped, not collected. A backslash skips the next
            // character, so '\'' closes correctly and '"' opens no string.
            for (++i; i < source.size() && source[i] != '\''; ++i) {
                if (source[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (source[i] == 'R' && i + 1 < source.size() && source[i + 1] == '"') {
            // Everything between R" and the first ( is the delimiter. For R"src(…)src" the close
            // is )src", so a )" inside the text does not end it.
            const std::size_t open = source.find('(', i + 2);
            if (open == std::string_view::npos)
                break;
            const std::string close = ")" + std::string(source.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t end = source.find(close, open + 1);
            if (end == std::string_view::npos)
                break;
            // Raw text is kept exactly as written, so a line break or quote inside it appears in
            // the literal.
            literals.emplace_back(source.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (source[i] == '"') {
            std::string literal;
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size())
                    literal += source[i++];
                literal += source[i];
            }
            literals.push_back(std::move(literal));
            // Steps past the closing quote. An unclosed literal simply runs to the end of the
            // source.
            ++i;
        } else {
            ++i;
        }
    }
    return literals;
}

// The platform words in the string literals of a source.
std::vector<std::string> platformWordsIn(std::string_view source) {
    std::vector<std::string> found;
    for (const std::string& literal : stringLiterals(source)) {
        // Each word is reported at most once per literal, however often it occurs, and in the
        // list's order rather than the order it appears in the literal.
        for (const char* word : platformWords) {
            if (containsWord(literal, word))
                found.push_back(word + std::string(" in \"") + literal + "\"");
        }
        // Plain substring search on the escaped spelling. Both hex cases of one glyph are listed
        // because find is case-sensitive.
        for (const char* escape : glyphEscapes) {
            if (literal.find(escape) != std::string::npos) {
                found.push_back(escape + std::string(" in \"") + literal + "\"");
            }
        }
    }
    return found;
}

} // namespace

TEST(PlatformWording, OriginalPlatformTextsAsWritten) {
    const PlatformWording& w = PlatformWording::macOS();
    // Pattern texts are compared after fill, so the values passed determine the sentence, as in "3
    // of 7" for {"3", "7"}.
    const std::pair<std::string, std::string> cases[] = {
        {fill(w.windowsReported, {"3", "7"}), "3 of 7 windows reported by macOS"},
        {w.otherWindowsFilter, "Other windows reported by macOS"},
        {w.hiddenWindowsNote, "Not every hidden window or Space is reported by macOS."},
        {w.hiddenWindowsHelp,
         "macOS reports windows of the current Spaces and many off-screen windows, but not necessarily every "
         "minimised window, every window in other Spaces, or windows of other users. \u201COn screen\u201D "
         "means "
         "not minimised or hidden \u2013 the window may still be covered or fully transparent."},
        {w.panelLayer, "Dock"},
        {fill(w.sizeWithUnit, {"100 × 132"}), "100 × 132 points"},
        {w.positionNote, "Global coordinates, points, origin top-left of the main display"},
        {w.onScreenNote, "As reported by macOS; occluded windows still count as on screen"},
        {w.untitledNote, "macOS reports other apps' titles only with Screen Recording permission"},
        {w.titleColumnHelp, "Reported title; empty without Screen Recording permission"},
        {w.sizeColumnHelp, "Width × height in points"},
        {w.windowIdColumnHelp, "Quartz window number"},
        {w.windowServerNote, "Not reported by Quartz Window Services"},
        {w.translationLabel, "Rosetta translation"},
        {w.inferredArchNote, "From the host CPU and the Rosetta translation flag"},
        {w.noTitleInsight, "This window has no available title. This may be intentional or related to macOS "
                           "privacy permissions (Screen Recording)."},
        {fill(w.smallInsight, {"10 × 10"}), "This window is unusually small (10 × 10 points)."},
        {w.backgroundInsight, "This window belongs to a background application (one without a Dock icon)."},
        {w.offScreenInsight,
         "macOS reports this window as not on screen (minimised, hidden, in another Space, or not drawn)."},
        {w.systemOwnerReason, "Owned by a macOS system component"},
        {fill(w.coreProcess, {"launchd"}), "launchd is a core macOS process."},
        {fill(w.ownProcess, {w.keys.quit}), "This is Paneprobe itself. Use Quit Paneprobe (⌘Q)."},
        {fill(w.criticalComponent, {"Dock"}),
         "Dock is a critical macOS component. Quitting it could log you out or make your Mac unresponsive."},
        {fill(w.systemPart, {"cfprefsd"}),
         "cfprefsd is part of macOS. Paneprobe does not quit system components."},
        {w.systemComponentLabel, "macOS component"},
        {w.regularPolicy, "Regular (Dock app)"},
        {w.accessoryPolicy, "Accessory (no Dock icon)"},
        {w.notInBundle, "Not in the bundle's Info.plist"},
        {w.noBundleVersion, "Not in the bundle's Info.plist"},
        {w.noBundlePath, "Not part of an application bundle"},
        {w.notAnApplication, "Not an application bundle"},
        {w.bundleIdentifierLabel, "Bundle identifier"},
        {w.noBundleIdentifier, "No bundle identifier"},
        {w.copyBundleIdentifier, "Copy Bundle Identifier"},
        {w.translatedYes, "Yes (Intel code translated)"},
        {w.platformBinaryTeam.value_or(""), "Apple platform binary (no team)"},
        {w.restartNeedsBundle, "Restart needs an application bundle."},
        {w.noBundleToRelaunch, "No application bundle to relaunch."},
        {w.windowSearchPrompt, "App, PID, window ID, bundle ID, path, title"},
        {w.processSearchPrompt, "Name, PID, window ID, bundle ID, path, title"},
        {w.closeNeedsPermission, "Closing a single window needs Accessibility permission."},
        {fill(w.closeWindowsUnreadable, {"-25204"}),
         "The app does not expose its windows to Accessibility (AXError -25204)."},
        {w.closeNoWindows, "The app does not expose its windows to Accessibility."},
        {w.closeNoMatch,
         "No Accessibility window of this app matches the selected window's position and size."},
        {fill(w.closeAmbiguous, {"2"}), "2 Accessibility windows match this position and size; the match is "
                                        "ambiguous."},
        {fill(w.closeRefused, {"-25206"}), "The app refused the close action (AXError -25206)."},
        {w.closeCheckUnavailable, "Accessibility permission not granted to this copy of Paneprobe"},
        {fill(w.closeCheckNoWindows, {"The app does not expose its windows to Accessibility."}),
         "Accessibility returned no window elements in this environment (The app does not expose its windows "
         "to Accessibility.)"},
        {fill(w.areaReason, {"110"}), "Area 110 pt\u00B2"},
        {w.screenRecordingName, "Screen Recording"},
        {w.accessibilityName, "Accessibility"},
        {w.settingsWindowTitle, "Paneprobe Settings"},
        {w.keys.fullScreen, "⌃⌘F"},
        {w.menus.application + "|" + w.menus.file + "|" + w.menus.edit + "|" + w.menus.view + "|" +
             w.menus.window + "|" + w.menus.help,
         "Paneprobe|File|Edit|View|Window|Help"},
        {w.menus.zoom, "Zoom"},
        {w.menus.services.value_or(""), "Services"},
        {w.menus.hideOthers.value_or(""), "Hide Others"},
        {w.menus.showAll.value_or(""), "Show All"},
        {w.loginItemUnavailable, "macOS could not register this copy of Paneprobe. Move it to the "
                                 "Applications folder and try again."},
        {w.loginItemApproval, "Waiting for approval in System Settings › General › Login Items."},
        {w.openLoginItems, "Open Login Items Settings"},
        {fill(w.systemVersion, {"14.2.1"}), "macOS 14.2.1"},
        {w.reportSystemKey, "macOS"},
        {w.revealInFileViewer, "Reveal in Finder"},
        {w.revealHelp, "Show the application (or its executable) in Finder."},
        {w.revealExecutable, "Reveal Executable in Finder"},
        {fill(w.presentationFooter, {w.keys.quit}), "By default Paneprobe is a regular app: it appears in "
                                                    "the Dock while open and quits when you close its "
                                                    "window. ⌘Q always quits completely."},
        {w.quietStartFooter, "At login Paneprobe starts quietly in the menu bar."},
        {w.windowStartFooter,
         "At login Paneprobe opens its window. Turn on the menu bar icon to start quietly instead."},
        {w.showTrayIcon, "Show icon in menu bar"},
        {w.hideTaskbarEntry, "Hide Dock icon while the menu bar icon is shown"},
        {w.hideTaskbarEntryHelp,
         "Available only with the menu bar icon, so Paneprobe always stays reachable."},
        {w.taskbarStaysNote, "The Dock icon stays visible while the menu bar icon is off."},
        {fill(w.inspectHelp, {w.keys.inspect}),
         "Hide Paneprobe and inspect the window under the pointer (⇧⌘I). Esc cancels; nothing underneath is "
         "clicked."},
        {fill(w.inspectAgainHelp, {w.keys.inspect}), "Inspect another window (⇧⌘I)"},
        {w.privacyNote,
         "No permission is needed to find a window’s owner. Other apps’ window titles need the "
         "optional Screen Recording permission."},
        {w.localDiagnosticsHelp,
         "Paneprobe reads window and process information on this Mac. Nothing is sent anywhere."},
        {fill(w.refreshHelp, {w.keys.refresh}), "Refresh the window list (⌘R)"},
        {w.systemWindowsToggle, "System windows (menu bar, Dock, Control Center…)"},
        {w.shortcutConflict, "This shortcut is used by another app or by macOS. Choose another one."},
        {fill(w.thicknessValue, {"3"}), "3 pt"},
        {w.permissionsIntro,
         "Paneprobe finds window owners, PIDs, window IDs, positions, sizes, layers and opacity "
         "with no permission at all. The permissions below are optional."},
        {w.inputMonitoringNote,
         "Input Monitoring is never needed: inspection uses an invisible layer that receives "
         "the click, and the global shortcut uses the system hot-key service."},
        {w.screenRecordingDescription, "Lets macOS include other apps' window titles in the window list. "
                                       "Paneprobe never captures screen images."},
        {w.accessibilityDescription,
         "Lets Paneprobe close a single window through the app's own close button when "
         "the window can be matched with certainty."},
        {w.openPermissionSettings.value_or(""), "Open System Settings"},
        {fill(w.revokePermission.value_or(""), {"Accessibility"}),
         "To revoke it, turn Paneprobe off in System Settings › Privacy & Security › Accessibility."},
        {w.modifierGlyphs->control + w.modifierGlyphs->option + w.modifierGlyphs->shift +
             w.modifierGlyphs->command,
         "⌃⌥⇧⌘"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    // The original platform asks for its permissions and shows their state.
    EXPECT_FALSE(w.permissionStatus);
    EXPECT_FALSE(w.sessionNote);
}

TEST(PlatformWording, LinuxTextsNameNoOtherPlatform) {
    const PlatformWording& linux = PlatformWording::linuxDesktop();
    // Both tables list their texts in the same order, so index i names the same text in each. That
    // is what lets the markers be compared by position.
    const auto original = PlatformWording::macOS().texts();
    const auto texts = linux.texts();
    ASSERT_EQ(texts.size(), original.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [name, text] = texts[i];
        SCOPED_TRACE(std::string(name));
        // A text the Linux table lacks is skipped. A text it has must not be empty.
        if (!text) {
            continue;
        }
        EXPECT_FALSE(text->empty());
        for (const char* word : platformWords) {
            // This uses plain search rather than containsWord, so a word embedded in a longer word
            // also fails.
            EXPECT_EQ(text->find(word), std::string_view::npos) << word;
        }
        for (const char* word : originalOnlyWords) {
            EXPECT_EQ(text->find(word), std::string_view::npos) << word;
        }
        // A pattern takes the same values on every platform; a text may leave
        // out the original platform's error number, which means nothing here.
        if (original[i].second) {
            // These two messages may drop every marker, since the value they would receive is an
            // error number from the other platform.
            const bool dropsErrorNumber = name == "closeWindowsUnreadable" || name == "closeRefused";
            EXPECT_EQ(markers(*text), dropsErrorNumber ? std::set<char>{} : markers(*original[i].second));
        }
    }
    // What X11 has no counterpart for is left out.
    EXPECT_FALSE(linux.openPermissionSettings);
    EXPECT_FALSE(linux.revokePermission);
    EXPECT_FALSE(linux.modifierGlyphs);
    // The Linux table fills the permission status that the macOS table leaves empty.
    EXPECT_EQ(linux.permissionStatus, "Not needed on X11");
    EXPECT_NE(linux.reportSystemKey, PlatformWording::macOS().reportSystemKey);
}

TEST(PlatformWording, Fill) {
    struct Case {
        std::string_view pattern;
        std::initializer_list<std::string_view> values;
        std::string expected;
    };
    // Substitution is one left-to-right pass. A "%2" inside a value is not replaced again, a
    // marker with no value stays, and a % not followed by a digit stays.
    const Case cases[] = {
        {"%1 of %2", {"3", "7"}, "3 of 7"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        // Values are not read again for markers.
        {"%1 and %2", {"%2", "x"}, "%2 and x"},
        // A marker without a value and a lone percent stay as written.
        {"%1 of %2", {"3"}, "3 of %2"},
        {"100% sure", {"x"}, "100% sure"},
        {"ends with %", {}, "ends with %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill(c.pattern, c.values), c.expected) << c.pattern;
    }
}

TEST(PlatformWordingScan, FindsPlatformWordsInStringLiteralsOnly) {
    // Comments, identifiers, a '"' character literal and a digit separator yield nothing. Only the
    // four entries below are hits. "Macintosh and MacBook" misses because "Mac " needs a trailing
    // space.
    const std::string source = R"src(
// Reveal in Finder: a comment names it freely.
/* "macOS" in a block comment */
std::string macOSVersion();
bool hideDockIconInMenuBarMode = settings["hideDockIconInMenuBarMode"];
const char quote = '"';
int n = 1'000;
auto a = QStringLiteral("Reveal in Finder");
auto b = "Use Quit Paneprobe (\u2318Q) or \"Dock\"";
auto c = R"(on macOS)";
auto d = "Macintosh and MacBook";
)src";
    // The order is by literal, then by word list, then by escapes. Within literal b, the word is
    // reported before the escape.
    const std::vector<std::string> expected = {
        "Finder in \"Reveal in Finder\"",
        "Dock in \"Use Quit Paneprobe (\\u2318Q) or \\\"Dock\\\"\"",
        "\\u2318 in \"Use Quit Paneprobe (\\u2318Q) or \\\"Dock\\\"\"",
        "macOS in \"on macOS\"",
    };
    EXPECT_EQ(platformWordsIn(source), expected);
    // Both glyphs are reported in the word list's order (⌘ before ⇧), not in the order they
    // appear.
    EXPECT_EQ(platformWordsIn("auto s = \"⇧⌘I\";"),
              (std::vector<std::string>{"⌘ in \"⇧⌘I\"", "⇧ in \"⇧⌘I\""}));
}

// Texts that name a platform live in the wording tables alone.
TEST(PlatformWordingScan, NoOtherSourceNamesAPlatform) {
    namespace fs = std::filesystem;
    // The scan is rooted at PANEPROBE_SOURCE_DIR. The exempt paths are built from the same root,
    // so they compare lexically against the iterator's paths.
    const fs::path root = PANEPROBE_SOURCE_DIR;
    // The tables of each platform: its texts and its system components.
    const std::set<fs::path> tables = {root / "core/PlatformWording.cpp", root / "core/SystemProfile.cpp",
                                       root / "core/ProtectionPolicy.h"};
    std::size_t scanned = 0;
    for (const char* folder : {"app", "core", "platform", "fixture"}) {
        // Without an error_code argument, this iterator throws filesystem_error if a folder is
        // missing, so the test fails loudly.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            // Only regular .cpp and .h files outside the wording and component tables are scanned.
            if (!entry.is_regular_file() || tables.contains(path) ||
                (path.extension() != ".cpp" && path.extension() != ".h")) {
                continue;
            }
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            ++scanned;
            for (const std::string& found : platformWordsIn(text.str())) {
                ADD_FAILURE() << fs::relative(path, root).string() << ": " << found;
            }
        }
    }
    // The source tree was found.
    EXPECT_GT(scanned, 0u);
}
