#pragma once

#include <QString>
#include <QTextDocument>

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
