#pragma once

#include "app/services/DiagnosticExportService.h"

#include <QIcon>
#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace paneprobe {

// A modal confirmation before a disruptive action.
struct DetailConfirmation {
    enum class Style { warning, critical };

    QString messageText;
    QString informativeText;
    Style style = Style::warning;
    // The first button; "Cancel" (Escape) follows it.
    QString actionTitle;
    bool destructive = false;
    QIcon icon;

    bool operator==(const DetailConfirmation& other) const {
        return messageText == other.messageText && informativeText == other.informativeText &&
               style == other.style && actionTitle == other.actionTitle && destructive == other.destructive;
    }
};

// The dialogs of the detail actions and the window browser: the
// confirmations and the save panels, so tests can answer them. Main thread
// only.
class DetailDialogs {
  public:
    virtual ~DetailDialogs() = default;

    // Shows the alert application-modal; true only for the action button.
    virtual bool confirm(const DetailConfirmation& confirmation, QWidget* parent);
    virtual DiagnosticExportService::Dialogs& exportDialogs();
    // The save panel of a CSV export, modal, offering only CSV files; the
    // chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseCSVFile(const QString& suggestedName, QWidget* parent);

    // The dialogs in use: the standard ones unless a test installed others.
    static DetailDialogs& current();
    // Installs `dialogs` (none: the standard ones again); the caller keeps
    // them alive while installed.
    static void install(DetailDialogs* dialogs);
};

} // namespace paneprobe
