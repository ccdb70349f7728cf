#pragma once

#include <QString>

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

} // namespace paneprobe
