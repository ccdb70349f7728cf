#pragma once

#include <QObject>

#include <functional>

namespace paneprobe {

// Whether a tray host runs that shows the tray icon: an XEmbed system tray
// or a StatusNotifier host. Qt chooses one of the two for good when it
// makes its first tray icon (Qt 6.4 asks the StatusNotifier watcher once
// and remembers the answer), so the icon is made only once a host runs, and
// from then on only a host of Qt's kind counts.
namespace TrayAvailability {

bool isAvailable();
// Records Qt's choice: called just before the first tray icon is made.
void iconWillBeCreated();
// Tests stand in for the desktop; an empty function gives back the hosts'
// answer.
void setProbe(std::function<bool()> probe);

} // namespace TrayAvailability

// Tells of tray hosts that come or go, of either kind.
class TrayHosts : public QObject {
    Q_OBJECT

  public:
    static TrayHosts& shared();

  signals:
    void changed();

  private:
    TrayHosts();
};

} // namespace paneprobe
