#include "core/Text.h"

#include <gtest/gtest.h>

using namespace paneprobe;

TEST(SearchFolding, FoldsCaseAndDiacriticsWithoutLocale) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Hello, World 42", "hello, world 42"},
        {"Caf\u00E9", "cafe"},
        {"Cafe\u0301", "cafe"}, // decomposed input folds alike
        {"\u00C5NGSTR\u00D6M", "angstrom"},
        {"Stra\u00DFe", "strasse"},     // full case folding
        {"I\u0307stanbul", "istanbul"}, // no Turkish rules: dotted I is i plus a mark
        {"\u0130", "i"},
        {"\u039A\u03CC\u03C3\u03BC\u03BF\u03C2", "\u03BA\u03BF\u03C3\u03BC\u03BF\u03C3"},
        {"\u0301", ""}, // a lone mark folds to nothing
        {"\u65E5\u672C", "\u65E5\u672C"},
        {"ab\xFF"
         "c",
         "ab\uFFFD"
         "c"},              // a stray byte becomes U+FFFD
        {"\xC3", "\uFFFD"}, // and so does a truncated sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchFolded(c.input), c.expected) << c.input;
    }
}

TEST(Nfc, ComposesCanonicalEquivalents) {
    EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00E9");
    EXPECT_EQ(nfc("Caf\u00E9"), "Caf\u00E9");
    EXPECT_EQ(nfc("\u212B"), "\u00C5"); // the angstrom sign is canonically Å
    EXPECT_EQ(nfc("\uFB01"), "\uFB01"); // compatibility forms are kept
    EXPECT_EQ(nfc("CAFE"), "CAFE");
    EXPECT_EQ(nfc("x\xFFy"), "x\uFFFDy");
}

TEST(CaseFolding, FoldsCaseButKeepsDiacritics) {
    EXPECT_EQ(caseFolded("Caf\u00C9"), "caf\u00E9");
    EXPECT_EQ(caseFolded("CAFE\u0301"), "caf\u00E9"); // decomposed input composes
    EXPECT_NE(caseFolded("Caf\u00E9"), caseFolded("Cafe"));
    EXPECT_EQ(caseFolded("Stra\u00DFe"), "strasse");
    EXPECT_EQ(caseFolded("x\xFFy"), "x\uFFFDy");
}
