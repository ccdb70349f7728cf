/*
 * Tests the Redactor, which removes a user's home path, short name and full name from texts and
 * detail properties according to the switches in RedactionOptions. The text cases fix each rule:
 * the home path is replaced by ~ as a plain substring, and names are replaced by [user] only as
 * whole words, with the full name handled before the short one. Matching treats canonically
 * equivalent spellings as equal but leaves every byte outside a replaced span untouched. Further
 * tests cover trimming of the home directory, each property sensitivity, and the options' JSON
 * form.
 */
#include "core/Redactor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;
using Sensitivity = DetailProperty::Sensitivity;

namespace {

// Fields are windowTitles, userNames and homePaths in that order, as the JSON test shows.
constexpr RedactionOptions all{true, true, true};
constexpr RedactionOptions homeOnly{false, false, true};
constexpr RedactionOptions namesOnly{false, true, false};

} // namespace

TEST(Redactor, TextRule) {
    struct Case {
        RedactionOptions options;
        const char* home;
        const char* user;
        std::optional<std::string> full;
        const char* input;
        const char* expected;
    };
    // Home replacement has no word boundary, so a longer name sharing the prefix keeps its tail.
    // /Users/u2 becomes ~2, and with names also on, /Users/samuel becomes ~uel. A home of / is
    // stored as empty, and an empty home replaces nothing.
    const Case cases[] = {
        // Home path: plain, case-sensitive substring replacement.
        {homeOnly, "/Users/u", "u", {}, "/Users/u/Documents/a.txt", "~/Documents/a.txt"},
        {homeOnly, "/Users/u", "u", {}, "/Users/u2/x", "~2/x"},
        {homeOnly, "/Users/u", "u", {}, "/users/u/x", "/users/u/x"},
        {homeOnly, "/Users/u", "u", {}, "/Users/u and /Users/u/y", "~ and ~/y"},
        {homeOnly, "/Users/u/", "u", {}, "/Users/u/x", "~/x"},
        {homeOnly, "/", "u", {}, "/a/b", "/a/b"},
        {homeOnly, "", "u", {}, "/a/b", "/a/b"},
        {homeOnly, "/Users/Ren\u00e9", "u", {}, "/Users/Rene\u0301/x", "~/x"},
        {homeOnly, "/Users/Ren\u00e9", "u", {}, "/Users/Ren\u00e9 /Users/Rene\u0301", "~ ~"},
        {homeOnly, "/Users/u", "u", {}, "Rene\u0301", "Rene\u0301"}, // unmatched text keeps its spelling
        // Short name: whole words only, only ASCII letters and digits block.
        {namesOnly, "/Users/sam", "sam", {}, "sam", "[user]"},
        {namesOnly, "/Users/sam", "sam", {}, "sam's window", "[user]'s window"},
        {namesOnly, "/Users/sam", "sam", {}, "/Users/sam/x", "/Users/[user]/x"},
        {namesOnly, "/Users/sam", "sam", {}, "samuel", "samuel"},
        {namesOnly, "/Users/sam", "sam", {}, "busam", "busam"},
        {namesOnly, "/Users/sam", "sam", {}, "sam2", "sam2"},
        {namesOnly, "/Users/sam", "sam", {}, "Sam", "Sam"},
        {namesOnly, "/Users/sam", "sam", {}, "sam_x", "[user]_x"},
        {namesOnly, "/Users/sam", "sam", {}, "\u00e9sam\u00e9", "\u00e9[user]\u00e9"},
        {namesOnly, "/Users/sam", "sam", {}, "sam sam,sam", "[user] [user],[user]"},
        {namesOnly, "/Users/sam", "sam", {}, "samsam sam", "samsam [user]"},
        {namesOnly, "/Users/sam", "sam", {}, "sam\xff", "[user]\xff"},
        {all, "/Users/sam", "sam", {}, "/Users/sam/x", "~/x"},
        {all, "/Users/sam", "sam", {}, "/Users/samuel/x", "~uel/x"},
        // One-character names are never replaced.
        {namesOnly, "/Users/s", "s", "S", "s S s's", "s S s's"},
        // Metacharacters match only themselves.
        {namesOnly, "/Users/a.b", "a.b", {}, "a.b axb", "[user] axb"},
        {namesOnly, "/Users/x", "a+", {}, "a+ aa+ a", "[user] aa+ a"},
        {namesOnly, "/Users/x", "(x)", {}, "(x) x", "[user] x"},
        {namesOnly, "/Users/x", "$1", {}, "$1 $11", "[user] $11"},
        // The full name goes first, as a whole.
        {namesOnly, "/Users/sam", "Sam", "Sam Roe", "Owned by Sam Roe", "Owned by [user]"},
        {namesOnly, "/Users/sam", "Sam", "Sam Roe", "Sam and Sam Roe", "[user] and [user]"},
        {namesOnly, "/Users/sam", "Sam", "Sam Roe", "sam roe", "sam roe"},
        {namesOnly, "/Users/sam", "sam", "Ren\u00e9 Roe", "by Rene\u0301 Roe", "by [user]"},
        // A user called "user" leaves the placeholders alone.
        {namesOnly, "/home/user", "user", "Some User", "Some User, user", "[user], [user]"},
        {namesOnly, "/home/user", "user", {}, "[user] user", "[user] [user]"},
        // Malformed names never cut a well-formed character apart, but still
        // match in texts that are malformed themselves.
        {homeOnly, "\xa9", "u", {}, "caf\u00e9", "caf\u00e9"},
        {namesOnly, "/h", "\xa9!", {}, "\u00e9!", "\u00e9!"},
        {namesOnly, "/h", "u", "\xa9 \xa9", "\u00e9 \u00e9", "\u00e9 \u00e9"},
        {homeOnly, "/home/jos\xe9", "u", {}, "/home/jos\xe9/a", "~/a"},
        {namesOnly, "/h", "jos\xe9", {}, "by jos\xe9", "by [user]"},
        // Names are left alone when userNames is off.
        {homeOnly, "/Users/sam", "sam", "Sam Roe", "Sam Roe sam", "Sam Roe sam"},
        {RedactionOptions::none(), "/Users/sam", "sam", "Sam Roe", "/Users/sam Sam Roe",
         "/Users/sam Sam Roe"},
        {all, "/Users/sam", "sam", "Sam Roe", "", ""},
    };
    // The short name is replaced only where no ASCII letter or digit touches it. Underscores,
    // apostrophes, accented letters and malformed bytes do not block a match, and case must match.
    // One-character names are never replaced, metacharacters match literally, and a user named
    // user leaves existing placeholders alone. A malformed name never matches part of a
    // well-formed character, yet it does match the same bytes in malformed text.
    for (const auto& c : cases) {
        Redactor redactor(c.options, c.home, c.user, c.full);
        EXPECT_EQ(redactor.redact(std::string_view(c.input)), c.expected)
            << c.input << " (home " << c.home << ", user " << c.user << ")";
    }
}

// Matching treats canonically equivalent spellings as equal, but every byte
// outside a replaced span stays as it was: "Cafe\u0301.txt" and
// "Caf\u00e9.txt" are two different files on Linux.
TEST(Redactor, KeepsTheSpellingOutsideReplacedSpans) {
    const std::string decomposed = "Cafe\xCC\x81";   // "Cafe" + U+0301
    const std::string composed = "Caf\xC3\xA9";      // "Caf" + U+00E9
    const std::string zoeDecomposed = "Zoe\xCC\x88"; // "Zoe" + U+0308
    const std::string zoeComposed = "Zo\xC3\xAB";    // "Zo" + U+00EB
    struct Case {
        const char* name;
        std::string home;
        std::optional<std::string> full;
        std::string input;
        std::string expected;
    };
    // The home and full name match either spelling. Each expected result keeps whichever spelling
    // the input used outside the replaced span.
    const Case cases[] = {
        {"decomposed name beside the home path", "/home/u", std::nullopt, "/home/u/" + decomposed + ".txt",
         "~/" + decomposed + ".txt"},
        {"composed name beside the home path", "/home/u", std::nullopt, "/home/u/" + composed + ".txt",
         "~/" + composed + ".txt"},
        {"decomposed home matches a composed path", "/home/" + zoeDecomposed, std::nullopt,
         "/home/" + zoeComposed + "/" + decomposed, "~/" + decomposed},
        {"composed home matches a decomposed path", "/home/" + zoeComposed, std::nullopt,
         "/home/" + zoeDecomposed + "/" + decomposed, "~/" + decomposed},
        {"full name beside a decomposed word", "/home/u", zoeComposed + " Roe",
         "by " + zoeDecomposed + " Roe, " + decomposed, "by [user], " + decomposed},
        {"full name beside a composed word", "/home/u", zoeDecomposed + " Roe",
         "by " + zoeComposed + " Roe, " + composed, "by [user], " + composed},
        // A match never ends inside a character: "Zoe" is not "Zoe" + U+0308.
        {"no match inside a character", "/home/u", std::string("Zoe Roe"), "by " + zoeDecomposed + " Roe",
         "by " + zoeDecomposed + " Roe"},
    };
    for (const auto& c : cases) {
        // The short name is one no input contains, so only the home path and full name rules act.
        Redactor redactor(all, c.home, "someone", c.full);
        EXPECT_EQ(redactor.redact(std::string_view(c.input)), c.expected) << c.name;
    }
}

TEST(Redactor, HomeDirectoryLosesOneTrailingSlash) {
    struct Case {
        const char* given;
        const char* stored;
    };
    // Only one trailing slash is removed, so /a// keeps /a/. A bare / becomes empty, which the
    // text rule treats as having no home.
    const Case cases[] = {
        {"/Users/u/", "/Users/u"}, {"/Users/u", "/Users/u"}, {"/", ""}, {"", ""}, {"/a//", "/a/"}};
    for (const auto& c : cases)
        EXPECT_EQ(Redactor(all, c.given, "u").homeDirectory, c.stored) << c.given;
}

TEST(Redactor, PropertyRule) {
    struct Case {
        const char* name;
        RedactionOptions options;
        Sensitivity sensitivity;
        std::optional<std::string> value;
        std::optional<std::string> expected;
    };
    // A title value is replaced whole when it is non-empty; an empty title stays empty and an
    // absent one stays absent. With titles off, the value is still text-redacted, so its home path
    // becomes ~. Path values get the full-name rule only when names are on, and values of
    // sensitivity none still lose the home path.
    const Case cases[] = {
        {"title", all, Sensitivity::title, "Budget — /Users/sam", "[redacted title]"},
        {"empty title", all, Sensitivity::title, "", ""},
        {"absent title", all, Sensitivity::title, std::nullopt, std::nullopt},
        {"title with titles off",
         {false, true, true},
         Sensitivity::title,
         "Budget — /Users/sam",
         "Budget — ~"},
        {"path with full name, names on", namesOnly, Sensitivity::path, "/Volumes/Sam Roe/x",
         "/Volumes/[user]/x"},
        {"path with full name, names off", homeOnly, Sensitivity::path, "/Volumes/Sam Roe/x",
         "/Volumes/Sam Roe/x"},
        {"user", all, Sensitivity::user, "sam", "[user]"},
        {"none", all, Sensitivity::none, "/Users/sam/bin/tool", "~/bin/tool"},
        {"all off", RedactionOptions::none(), Sensitivity::title, "Budget /Users/sam", "Budget /Users/sam"},
    };
    for (const auto& c : cases) {
        Redactor redactor(c.options, "/Users/sam", "sam", "Sam Roe");
        // The label and note also contain the user's data, so the comparison below shows that only
        // the value is redacted.
        DetailProperty property("k", "Label sam", c.value, DetailProperty::Source::inferred,
                                DetailProperty::Section::window, "note /Users/sam", c.sensitivity, true);
        DetailProperty redacted = redactor.redact(property);
        EXPECT_EQ(redacted.value, c.expected) << c.name;
        // Everything but the value stays as it was, notes included.
        DetailProperty rest = redacted;
        // Copying the original value back lets one equality check cover every other field.
        rest.value = property.value;
        EXPECT_EQ(rest, property) << c.name;
    }
}

TEST(RedactionOptions, ActivityAndJson) {
    EXPECT_FALSE(RedactionOptions::none().isActive());
    EXPECT_TRUE(homeOnly.isActive());
    // Any single switch makes the options active.
    EXPECT_TRUE((RedactionOptions{true, false, false}.isActive()));
    nlohmann::json j = RedactionOptions{true, false, true};
    EXPECT_EQ(j, nlohmann::json::parse(R"({"windowTitles": true, "userNames": false, "homePaths": true})"));
    EXPECT_EQ(j.get<RedactionOptions>(), (RedactionOptions{true, false, true}));
    // All three keys are required. A missing homePaths throws instead of defaulting.
    EXPECT_THROW(
        nlohmann::json::parse(R"({"windowTitles": true, "userNames": false})").get<RedactionOptions>(),
        nlohmann::json::exception);
}
