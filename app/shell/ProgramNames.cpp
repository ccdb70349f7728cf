/*
 * Gives Qt the program's names: its application name, the display name added to window titles, and
 * its desktop entry name.
 */
#include "app/shell/ProgramNames.h"

#include <QGuiApplication>

namespace paneprobe::ProgramNames {

void install() {
    QGuiApplication::setApplicationName(QStringLiteral("Paneprobe"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Paneprobe"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kelpforge.Paneprobe"));
}

} // namespace paneprobe::ProgramNames
