#pragma once

#include "app/services/DiagnosticExportService.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QObject;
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
// confirmations, the notices and the save panels, so tests can answer them.
// None runs a loop of its own: each opens and returns at once, and its
// answer comes later, only while `context` (what the answer acts on) lives.
// Main thread only.
class DetailDialogs {
  public:
    virtual ~DetailDialogs() = default;

    // Opens the alert application-modal; `answer` gets true only for the
    // action button. The open alert, which goes once closed; none when a
    // test answers in the user's place.
    virtual QWidget* confirm(const DetailConfirmation& confirmation, QWidget* parent, const QObject* context,
                             std::function<void(bool confirmed)> answer);
    // Tells the user something with one OK button.
    virtual void inform(const QString& message, const QString& informativeText, QWidget* parent);
    virtual DiagnosticExportService::Dialogs& exportDialogs();
    // Opens the save panel of a CSV export, application-modal, offering only
    // CSV files; `chosen` gets the file, or nothing when the user cancelled.
    virtual void chooseCSVFile(const QString& suggestedName, QWidget* parent, const QObject* context,
                               std::function<void(std::optional<std::string> chosen)> chosen);

    // The dialogs in use: the standard ones unless a test installed others.
    static DetailDialogs& current();
    // Installs `dialogs` (none: the standard ones again); the caller keeps
    // them alive while installed.
    static void install(DetailDialogs* dialogs);
};

} // namespace paneprobe
