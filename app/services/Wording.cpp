#include "app/services/Wording.h"

#include "platform/SystemComponents.h"
#include "platform/XKeyboard.h"

namespace paneprobe::Wording {

const PlatformWording& table() {
    return SystemComponents::wording();
}

QString text(const std::string& text) {
    return QString::fromStdString(text);
}

QString text(const std::string& pattern, const QStringList& values) {
    // One pass, so that a value holding "%2" stays as it is.
    const QString source = QString::fromStdString(pattern);
    QString out;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'%' && i + 1 < source.size() && source[i + 1] >= u'1' && source[i + 1] <= u'9') {
            const qsizetype index = source[i + 1].unicode() - u'1';
            if (index < values.size()) {
                out += values[index];
                ++i;
                continue;
            }
        }
        out += source[i];
    }
    return out;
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

QString keyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

QString keyText(const HotKeySpec& spec) {
    if (const auto combination = XKeyboard::qtKeyCombination(spec.keyCode, spec.modifiers))
        return keyText(QKeySequence(*combination));
    return QString::fromStdString(spec.display);
}

} // namespace paneprobe::Wording
