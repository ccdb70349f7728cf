#pragma once

#include "app/browsers/ProcessBrowserModel.h"

#include <QIcon>
#include <QString>
#include <QWidget>

namespace paneprobe {

// One process in the list: icon, name, version, the "Parent" badge when it
// is the focused process, identifier, pid and a summary of its windows.
class ProcessLine : public QWidget {
    Q_OBJECT

  public:
    // `icon`: the process's application icon.
    ProcessLine(ProcessRow row, bool focused, const QIcon& icon, QWidget* parent = nullptr);

    const ProcessRow& row() const { return row_; }
    bool focused() const { return focused_; }

    // "<n> window(s) · <kind> · <state>".
    static QString summaryText(const ProcessRow& row);
    // The bundle identifier, else the executable path, else nothing.
    static QString identifierText(const ProcessRow& row);

  private:
    ProcessRow row_;
    bool focused_;
};

} // namespace paneprobe
