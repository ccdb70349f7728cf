#pragma once

#include <QString>
#include <QTextDocument>

#include <string_view>

namespace paneprobe {

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
