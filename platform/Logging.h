#pragma once

#include <QLoggingCategory>

namespace paneprobe {

// Where failures that the program handles quietly leave a trace. All are off
// by default and switched on through QT_LOGGING_RULES, for example
// QT_LOGGING_RULES="paneprobe.*=true" (README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcX11)     // paneprobe.x11: X errors and connections
Q_DECLARE_LOGGING_CATEGORY(lcProc)    // paneprobe.proc: /proc reads
Q_DECLARE_LOGGING_CATEGORY(lcDesktop) // paneprobe.desktop: desktop entries, URLs, folders
Q_DECLARE_LOGGING_CATEGORY(lcDbus)    // paneprobe.dbus: D-Bus calls and their fall-backs
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)  // paneprobe.launch: starting and waiting for programs
Q_DECLARE_LOGGING_CATEGORY(lcSocket)  // paneprobe.socket: the single-instance socket

} // namespace paneprobe
