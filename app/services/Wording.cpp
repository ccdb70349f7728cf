/*
 * Hands out the running platform's wording table and turns its texts into Qt strings, filling
 * numbered placeholders through fill. It also supplies the shortcuts that texts name and spells
 * them the way this platform writes keys.
 */
#include "app/services/Wording.h"

#include "platform/desktop/SystemComponents.h"
#include "platform/x11/XKeyboard.h"

#include <string_view>
#include <vector>

namespace paneprobe::Wording {

const PlatformWording& table() {
    return SystemComponents::wording();
}

QString text(const std::string& text) {
    return QString::fromStdString(text);
}

QString text(const std::string& pattern, const QStringList& values) {
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values)
        utf8.push_back(value.toStdString());
    // The views are made only once utf8 is complete, since growing the vector could move the
    // strings they point into; utf8 must outlive the fill call.
    const std::vector<std::string_view> views(utf8.begin(), utf8.end());
    return QString::fromStdString(fill(pattern, views));
}

QKeySequence inspectShortcut() {
    return QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I);
}

QKeySequence refreshShortcut() {
    return QKeySequence(Qt::CTRL | Qt::Key_R);
}

QKeySequence quitShortcut() {
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

QKeySequence fullScreenShortcut() {
    return QKeySequence(Qt::Key_F11);
}

QString keyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

QString keyText(const HotKeySpec& spec) {
    // A key code and modifiers that XKeyboard can map to a Qt combination are spelled natively;
    // any other key falls back to the spec's stored display text.
    if (const auto combination = XKeyboard::qtKeyCombination(spec.keyCode, spec.modifiers))
        return keyText(QKeySequence(*combination));
    return QString::fromStdString(spec.display);
}

} // namespace paneprobe::Wording
