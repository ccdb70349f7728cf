#pragma once

#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <string_view>

namespace paneprobe {

// A text to show, most of them read from other programs: the controls that
// embed, override or isolate a writing direction are left out, so that a
// title cannot reorder what follows them, and other control characters (but
// tabs and line breaks) and bytes that are not UTF-8 show as U+FFFD, each in
// its own place. The data itself stays as read.
inline QString qtText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype kept = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            continue;
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c < 0xA0);
        shown[kept++] = control ? QChar(QChar::ReplacementCharacter) : QChar(c);
    }
    shown.truncate(kept);
    return shown;
}

// How much of a text a row, a label or a tooltip lays out at most: more than
// the widest of them can show, and little enough that laying it out and
// painting it stays quick whatever a client wrote.
inline constexpr qsizetype kShownCharacters = 1000;
// The lines of a tooltip.
inline constexpr int kToolTipLines = 12;

// What a row, a label or a tooltip shows of a text: its first `lines` lines
// and at most kShownCharacters characters; a cut text ends with an ellipsis.
// The data stays whole, and copies and exports take it from there.
inline QString shownText(const QString& text, int lines = 1) {
    const QStringView head = QStringView(text).left(kShownCharacters);
    qsizetype end = head.size();
    qsizetype from = 0;
    for (int line = 1; line <= std::max(lines, 1); ++line) {
        const qsizetype lineBreak = head.indexOf(u'\n', from);
        if (lineBreak < 0)
            break;
        if (line == lines) {
            end = lineBreak;
            break;
        }
        from = lineBreak + 1;
    }
    if (end == text.size())
        return text;
    // A character outside the basic plane is not split.
    if (end > 0 && head.at(end - 1).isHighSurrogate())
        --end;
    QString shown = head.left(end).toString();
    if (shown.endsWith(u'\r'))
        shown.chop(1);
    return shown + QChar(0x2026);
}

// shownText() of qtText(): only the start of a long text is converted.
inline QString qtShownText(std::string_view text, int lines = 1) {
    constexpr std::size_t bytes = 4 * static_cast<std::size_t>(kShownCharacters);
    if (text.size() <= bytes)
        return shownText(qtText(text), lines);
    std::size_t end = bytes;
    // Cut before a character, not inside one.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return shownText(qtText(text.substr(0, end)) + QChar(0x2026), lines);
}

// The text of a menu item or button, shown as written: an "&" in it (as in an
// application's name) marks no mnemonic.
inline QString literalMnemonicText(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A tooltip that shows the text as written. Tooltips guess the format, and a
// title such as "Use the <p> element" would be read as markup; such a text is
// escaped into a paragraph that keeps its spaces and line breaks.
inline QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace paneprobe
