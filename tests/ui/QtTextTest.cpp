// Texts of other programs as they are shown.
#include "app/ui/QtText.h"

#include <QFont>
#include <QLabel>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

TEST(QtTextTest, DirectionControlsGoAndOtherControlsShowAsReplacements) {
    const struct {
        const char* what;
        std::string text;
        QString shown;
    } cases[] = {
        {"plain", "Editor", QStringLiteral("Editor")},
        {"override", "HP1 invoice\u202Efdp.exe", QStringLiteral("HP1 invoicefdp.exe")},
        {"embeddings and pop", "a\u202Ab\u202Bc\u202Cd\u202De", QStringLiteral("abcde")},
        {"isolates", "a\u2066b\u2067c\u2068d\u2069e", QStringLiteral("abcde")},
        {"right-to-left letters stay", "\u05E9\u05DC\u05D5\u05DD 1",
         QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD 1")},
        {"marks stay", "a\u200Fb\u200Ec", QString::fromUtf8("a\u200Fb\u200Ec")},
        {"C0 and C1 controls",
         "a\x01"
         "b\x1B"
         "c\x7F"
         "d\xC2\x85"
         "e\xC2\x9B"
         "f",
         QString::fromUtf8("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf")},
        {"tabs and line breaks", "a\tb\nc\r", QStringLiteral("a\tb\nc\r")},
        {"bad bytes", "Caf\xC3 ok \xFF", QString::fromUtf8("Caf\uFFFD ok \uFFFD")},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qtText(c.text), c.shown);
    }
}

TEST(QtTextTest, WhatIsShownIsTheStartOfTheFirstLines) {
    const QString ellipsis(QChar(0x2026));
    const QString longLine(2 * kShownCharacters, QLatin1Char('w'));
    QString manyLines;
    for (int i = 0; i < 50'000; ++i)
        manyLines += QStringLiteral("x\n");
    // A character outside the basic plane that would be split at the bound.
    const QString split = QString(kShownCharacters - 1, QLatin1Char('a')) + QString::fromUtf8("\U0001F600b");
    const struct {
        const char* what;
        QString text;
        int lines;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("Editor"), 1, QStringLiteral("Editor")},
        {"empty", QString(), 3, QString()},
        {"fewer lines than allowed", QStringLiteral("a\nb"), 3, QStringLiteral("a\nb")},
        {"a line break at the end", QStringLiteral("a\n"), 1, QStringLiteral("a") + ellipsis},
        {"first line", QStringLiteral("one\r\ntwo"), 1, QStringLiteral("one") + ellipsis},
        {"first lines", manyLines, 3, QStringLiteral("x\nx\nx") + ellipsis},
        {"long line", longLine, 3, longLine.left(kShownCharacters) + ellipsis},
        {"pair kept whole", split, 1, split.left(kShownCharacters - 1) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownText(c.text, c.lines), c.shown);
    }
}

// From bytes: the start is converted as qtText does, never inside a
// character, and a text cut within its bytes ends with an ellipsis.
TEST(QtTextTest, WhatIsShownOfBytesIsCutBetweenCharacters) {
    const QString ellipsis(QChar(0x2026));
    std::string hebrew;
    while (hebrew.size() < 64 * 1024)
        hebrew += "\u202E\u05E9\u05DC";
    const QString shown = qtShownText(hebrew);
    EXPECT_EQ(shown.size(), kShownCharacters + 1);
    EXPECT_TRUE(shown.endsWith(ellipsis));
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
    EXPECT_FALSE(shown.contains(QChar(QChar::ReplacementCharacter)));

    // Direction controls alone: nothing to show, but the cut is told.
    std::string controls;
    while (controls.size() < 64 * 1024)
        controls += "\u2067";
    EXPECT_EQ(qtShownText(controls), ellipsis);
    EXPECT_EQ(qtShownText("Editor\nmore", 1), QStringLiteral("Editor") + ellipsis);
}

// x of each character of the laid-out text, in logical order.
std::vector<qreal> positions(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<qreal> xs;
    for (int i = 0; i < text.size(); ++i)
        xs.push_back(line.cursorToX(i));
    return xs;
}

// As a label draws it: the characters after the override stay in their
// order, left to right.
TEST(QtTextTest, ACharacterAfterAnOverrideIsDrawnInItsOrder) {
    QLabel label(qtText("HP1 invoice\u202Efdp.exe"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const QString text = label.text();
    const auto xs = positions(text, label.font());
    const qsizetype f = text.indexOf(QLatin1String("fdp.exe"));
    ASSERT_GE(f, 0) << text.toStdString();
    for (qsizetype i = 1; i < qsizetype(xs.size()); ++i)
        EXPECT_LT(xs[i - 1], xs[i]) << "character " << i << " of " << text.toStdString();
}

} // namespace
} // namespace paneprobe
