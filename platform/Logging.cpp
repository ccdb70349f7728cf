#include "platform/Logging.h"

namespace paneprobe {

// Debug messages only, below the default threshold of info: nothing shows
// until a rule switches a category on.
Q_LOGGING_CATEGORY(lcX11, "paneprobe.x11", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProc, "paneprobe.proc", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDesktop, "paneprobe.desktop", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDbus, "paneprobe.dbus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLaunch, "paneprobe.launch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSocket, "paneprobe.socket", QtInfoMsg)

} // namespace paneprobe
